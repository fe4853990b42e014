#pragma once

#include <QString>

namespace keldrin {

class ProgramFolder;
class Registry;

// The path of the active profile: the folder "Profile" of the program folder,
// the name "ProfileList_Text" of the settings key and ".kdn", the file name
// matched without regard to letter case. With no name set the path ends in
// "Profile/.kdn", which normally does not exist.
QString activeProfilePath(const ProgramFolder& folder, const Registry& registry);

}  // namespace keldrin

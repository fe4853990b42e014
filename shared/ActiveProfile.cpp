/*
 * Builds the active profile's path by reading the profile name from the settings key and passing
 * it to the program folder.
 */
#include "shared/ActiveProfile.h"

#include "platform/ProgramFolder.h"
#include "shared/SettingsKey.h"

namespace keldrin {

QString activeProfilePath(const ProgramFolder& folder, const Registry& registry)
{
    const QString name = SettingsKey(registry).text(SettingsKey::ProfileList_Text);
    return folder.profilePath(name);
}

}  // namespace keldrin

#pragma once

#include <QString>

namespace keldrin {
class Registry;
}

namespace keldrin::config {

// The profile editor's stored selection in the settings key: "ProfileList_Text"
// (the active profile's name, which the enforcer reads) and
// "ProfileList_ItemIndex" (its position in the editor's list, -1 for none).
struct ProfileSelection {
    QString text;
    int itemIndex = -1;
};

// Missing values read as the empty text and -1.
ProfileSelection readProfileSelection(const Registry& registry);
// Throws RegistryError when the hive cannot be written.
void writeProfileSelection(Registry& registry, const ProfileSelection& selection);

}  // namespace keldrin::config

/*
 * Reads and writes the profile editor's selection as two values of the settings key: the item
 * index as a DWORD and the text as a string.
 */
#include "config/profile/ProfileSelection.h"

#include "shared/SettingsKey.h"

namespace keldrin::config {

ProfileSelection readProfileSelection(const Registry& registry)
{
    const SettingsKey key(registry);
    ProfileSelection selection;
    selection.text = key.text(SettingsKey::ProfileList_Text);
    // Only a present DWORD replaces the default -1; the cast turns a stored 4294967295 back into
    // -1, which is what the write below stores for -1.
    if (const auto index = key.dword(SettingsKey::ProfileList_ItemIndex))
        selection.itemIndex = static_cast<qint32>(*index);
    return selection;
}

void writeProfileSelection(Registry& registry, const ProfileSelection& selection)
{
    registry.writeDword(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::ProfileList_ItemIndex,
                        static_cast<quint32>(selection.itemIndex));
    registry.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::ProfileList_Text, selection.text);
}

}  // namespace keldrin::config

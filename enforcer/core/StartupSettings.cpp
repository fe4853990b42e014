#include "enforcer/core/StartupSettings.h"

#include "shared/SettingsKey.h"

namespace keldrin::enforcer {

StartupSettings StartupSettings::read(const Registry& registry)
{
    const SettingsKey settings(registry);
    return {settings.enforcerFlag(SettingsKey::TrayIcon_Checked),
            settings.enforcerFlag(SettingsKey::BeepOnAlert_Checked),
            settings.enforcerFlag(SettingsKey::ShowAlert_Checked)};
}

}  // namespace keldrin::enforcer

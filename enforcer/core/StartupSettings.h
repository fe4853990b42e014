#pragma once

namespace keldrin {
class Registry;
}

namespace keldrin::enforcer {

// The flags of the settings key the enforcer reads once at start-up. A value is
// true only when it is exactly "TRUE"; a missing value or key is false.
struct StartupSettings {
    bool trayIcon = false;  // "TrayIcon_Checked": the tray icon is shown
    bool beepOnAlert = false;  // "BeepOnAlert_Checked": the break warning beeps first
    bool showAlert = false;  // "ShowAlert_Checked": the break warning is shown at all

    static StartupSettings read(const Registry& registry);
};

}  // namespace keldrin::enforcer

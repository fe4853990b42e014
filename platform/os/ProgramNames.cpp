/*
 * Decides by name whether a program belongs to one of several fixed tables of program file names,
 * so the program rules can close task managers, settings programs and configuration tools and
 * spare the desktop's own parts. Each public function hands one table to listed. listed accepts an
 * exact, case-sensitive match, or, for a name of exactly 15 characters, any longer entry that
 * begins with it. desktopRoleOf asks the component table before the file-manager table.
 */
#include "platform/os/ProgramNames.h"

#include <initializer_list>

namespace keldrin {

namespace {

// The kernel keeps the first 15 characters of a program's name.
constexpr qsizetype kKernelNameLength = 15;

using Names = std::initializer_list<const char*>;

// Names are compared whole, with any ending such as ".exe", so "msconfig" alone matches nothing
// here.
const Names kConfigurationTools = {
    "msconfig.exe",           "gnome-session-properties", "mate-session-properties",
    "xfce4-session-settings", "lxqt-config-session",      "lxsession-edit",
};

const Names kTaskManagers = {
    // desktops
    "gnome-system-monitor",
    "plasma-systemmonitor",
    "ksysguard",
    "xfce4-taskmanager",
    "mate-system-monitor",
    "lxtask",
    "qps",
    "xkill",
    // terminals
    "top",
    "htop",
    "btop",
    "atop",
    "nmon",
    "gotop",
};

const Names kSettingsPrograms = {
    "gnome-control-center",
    "budgie-control-center",
    "unity-control-center",
    "systemsettings",
    "systemsettings5",
    "kcmshell5",
    "kcmshell6",
    "xfce4-settings-manager",
    "mate-control-center",
    "lxqt-config",
};

const Names kSettingsDatabaseEditors = {"dconf-editor", "gconf-editor", "regedit.exe"};

const Names kDesktopComponents = {
    // window managers and desktop shells
    "openbox",
    "xfwm4",
    "metacity",
    "mutter",
    "marco",
    "muffin",
    "kwin_x11",
    "compiz",
    "fluxbox",
    "icewm",
    "jwm",
    "i3",
    "awesome",
    "bspwm",
    "herbstluftwm",
    "enlightenment",
    "fvwm",
    "fvwm3",
    "twm",
    "gala",
    "budgie-wm",
    "gnome-shell",
    "cinnamon",
    // panels, docks, desktops
    "xfce4-panel",
    "gnome-panel",
    "mate-panel",
    "lxpanel",
    "lxqt-panel",
    "plasmashell",
    "budgie-panel",
    "wingpanel",
    "tint2",
    "polybar",
    "i3bar",
    "plank",
    "xfdesktop",
    "nemo-desktop",
    // session managers and settings daemons
    "xfce4-session",
    "xfsettingsd",
    "gnome-session-binary",
    "mate-session",
    "mate-settings-daemon",
    "lxsession",
    "lxqt-session",
    "ksmserver",
    "kded5",
    "cinnamon-session",
    "cinnamon-settings-daemon",
    // notifications, screen savers, input methods
    "xfce4-notifyd",
    "notification-daemon",
    "mate-notification-daemon",
    "dunst",
    "xscreensaver",
    "light-locker",
    "xfce4-screensaver",
    "mate-screensaver",
    "cinnamon-screensaver",
    "ibus-ui-gtk3",
    "ibus-x11",
    "fcitx",
    "fcitx5",
    // tray applets and authentication agents
    "nm-applet",
    "blueman-applet",
    "blueman-tray",
    "pasystray",
    "volumeicon",
    "xfce4-power-manager",
    "mate-power-manager",
    "polkit-gnome-authentication-agent-1",
    "polkit-mate-authentication-agent-1",
    "lxpolkit",
    "lxqt-policykit-agent",
};

const Names kDesktopFileManagers = {"pcmanfm", "pcmanfm-qt", "caja", "nautilus", "spacefm"};

// Example: the kernel cuts "gnome-system-monitor" to "gnome-system-mo", which has 15 characters
// and begins the entry, so it matches; the 14-character "gnome-system-m" matches nothing.
bool listed(const Names& names, const QString& name)
{
    // An empty name matches nothing, without walking the table.
    if (name.isEmpty())
        return false;
    for (const char* entry : names) {
        const QLatin1String full(entry);
        // A 15-character name that is a program's full name also matches the longer entries it
        // begins, such as "xfce4-session-s" matching "xfce4-session-settings".
        if (name == full || (name.size() == kKernelNameLength && full.startsWith(name)))
            return true;
    }
    return false;
}

}  // namespace

bool isSystemConfigurationTool(const QString& name)
{
    return listed(kConfigurationTools, name);
}

bool isTaskManager(const QString& name)
{
    return listed(kTaskManagers, name);
}

bool isSettingsProgram(const QString& name)
{
    return listed(kSettingsPrograms, name);
}

bool isSettingsDatabaseEditor(const QString& name)
{
    return listed(kSettingsDatabaseEditors, name);
}

DesktopRole desktopRoleOf(const QString& name)
{
    // Components are looked for first, so a cut name that begins entries of both tables is
    // reported as a Component.
    if (listed(kDesktopComponents, name))
        return DesktopRole::Component;
    if (listed(kDesktopFileManagers, name))
        return DesktopRole::DesktopFileManager;
    return DesktopRole::None;
}

}  // namespace keldrin

#pragma once

#include "platform/FileNamePart.h"

#include <QString>

// Names of programs that the program rules treat by name. Each table holds the
// file-name parts of program files; a name of exactly 15 characters (the
// kernel's name of a process whose path cannot be read) also matches the
// table's longer names it begins. Compared exactly, with letter case.
namespace keldrin {

// Whether `name` is one of the tools that edit the programs started at
// log-on ("msconfig.exe" and the start-up programs editors of the Linux
// desktops), closed while DisableMSCONFIG is on.
bool isSystemConfigurationTool(const QString& name);
// Whether `name` is a task manager (a desktop's process viewer, or one for
// the terminal such as top and htop), closed while DisableTaskMan is on.
bool isTaskManager(const QString& name);
// Whether `name` is a desktop's settings program, closed while DisableCP is on.
bool isSettingsProgram(const QString& name);
// Whether `name` is a settings-database editor (dconf-editor), closed while
// DisableRegedit is on.
bool isSettingsDatabaseEditor(const QString& name);

// What a program is to the desktop, by the file-name part of its file. Only
// a program file in the system's program folders may be taken for one: any
// account can give a copy of anything such a name.
enum class DesktopRole {
    None,
    // Window managers, panels, docks, desktop shells, session managers,
    // notification daemons, screen savers, input methods, tray applets:
    // closing one would break the session.
    Component,
    // A file manager that also draws the desktop (its icons and background):
    // part of the desktop only while it owns a desktop window.
    DesktopFileManager,
};
DesktopRole desktopRoleOf(const QString& name);

// The desktop shell's program name, never closed by the allowed-programs rule
// when it is a system program (compared exactly, with letter case). On Linux
// the desktop itself is recognised by desktopRoleOf instead.
inline const QString kShellProgramName = QStringLiteral("explorer.exe");

}  // namespace keldrin

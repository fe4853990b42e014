#pragma once

#include <QString>

// Names of programs that the program rules treat by name.
namespace keldrin {

// The file-name part of a path: the text after its last "/", "\" or ":"; the
// whole text when it has none of them.
QString fileNamePart(const QString& path);

// Whether the file-name part `name` is one of the tools that edit the programs
// started at log-on, which the policy can close ("msconfig.exe" and the
// start-up programs editors of the Linux desktops). Compared exactly, with
// letter case.
bool isSystemConfigurationTool(const QString& name);

// The desktop shell's program name, never closed by the allowed-programs rule
// (compared exactly, with letter case). On Linux the desktop itself is
// recognised by its windows instead (WindowSystem::isDesktopProcess).
inline const QString kShellProgramName = QStringLiteral("explorer.exe");

}  // namespace keldrin

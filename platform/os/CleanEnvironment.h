#pragma once

#include <string>
#include <vector>

// The environment of a program that enforces a policy on the account that
// starts it. The account writes its own environment (~/.config/environment.d,
// its shell's profile), so nothing in it may decide what is enforced: not the
// time zone (TZ), not the window system (QT_QPA_PLATFORM), not the code that
// is loaded (LD_PRELOAD, plugin and module folders), not the settings backend.
namespace keldrin {

// "NAME=value" entries, as in `environ`.
using EnvironmentEntries = std::vector<std::string>;

// Whether an entry is read by the dynamic loader or the C library before
// main runs (LD_*, GLIBC_TUNABLES, MALLOC_*): undoing those takes a new start
// of the program.
bool hasLoaderVariables(const EnvironmentEntries& entries);

// The clean environment made from `entries`: only what the program needs to
// reach the account's own session, in the order given:
//   DISPLAY, XAUTHORITY (the display it was started on), HOME, USER, LOGNAME,
//   XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE,
//   DBUS_SESSION_BUS_ADDRESS, LANG, LANGUAGE, LC_*;
// then PATH=/usr/local/bin:/usr/bin:/bin, and QT_QPA_PLATFORM=xcb where
// DISPLAY is set (the windows go to that display whatever the account asked
// for), offscreen where it is not. Everything else is left out: TZ (the
// system's time zone, /etc/localtime, decides), loader variables, Qt's,
// GIO's and GLib's module, plugin and backend variables.
EnvironmentEntries cleanEnvironment(const EnvironmentEntries& entries);

// Makes this process run with the clean environment of its own environment.
// With loader variables set, it starts its own program file again (the file
// of /proc/self/exe, same arguments) with the clean environment and does not
// return, unless that start fails or was made already (a library that puts
// the variables back); otherwise it replaces the environment in place.
// Call it first in main, before any library reads the environment. Returns a
// line to report, empty when there is nothing to say.
std::string useCleanEnvironment(char** argv);

}  // namespace keldrin

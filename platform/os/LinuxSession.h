#pragma once

#include "platform/os/Session.h"

#include <QString>

namespace keldrin {

// The session service of systemd-logind, reached through its command-line tools:
// `loginctl` for the user's own session (terminate, lock, state) and `systemctl`
// for the machine's power state (which logind authorises through polkit).
//
// The session is the one named by XDG_SESSION_ID, which logind's PAM module sets
// for every log-on; without it, logind's "auto" session: the caller's own, or
// else the user's graphical session.
//
// The requests start the tool detached and return whether it could be started.
// canTakeInput runs `loginctl show-session` and waits for it, at most one second.
class LinuxSession final : public Session {
public:
    bool logOff() override;
    bool reboot() override;
    bool powerOff() override;
    bool suspend() override;
    bool lock() override;
    bool canTakeInput() const override;

    // The answer of canTakeInput for the output of
    // `loginctl show-session <id> -p Active -p LockedHint` (lines "Name=value"):
    // false when "Active=no" or "LockedHint=yes", true otherwise (a property that
    // is missing or unreadable cannot be told, and does not hold the user off).
    static bool inputAllowedBy(const QString& showSessionOutput);
    // The logind session this process acts on (see above).
    static QString sessionName();
};

}  // namespace keldrin

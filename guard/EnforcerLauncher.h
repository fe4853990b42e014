#pragma once

#include "platform/os/AccountProgramStarter.h"
#include "platform/os/LoginManager.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace keldrin {
class AccountDirectory;
class ProcessTable;
}

namespace keldrin::guard {

// Starts the installed enforcer in a session, as the session's account:
// through the AccountProgramStarter (a transient systemd service, or a
// process of its own where systemd does not run), with a clean environment
// made only of what the enforcer needs to reach the session's desktop:
//   DISPLAY        the session's display from logind; for a session logind
//                  names none of, the DISPLAY of the session's processes (its
//                  leader, the processes of its scope), local displays only;
//   XAUTHORITY     from a process of the session on that display, when it names
//                  a regular file of the account or of root;
//   XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS  the account's runtime folder
//                  /run/user/<uid> (and its "bus") when it belongs to the account;
//   HOME, USER, LOGNAME  from the user database; PATH the system's folders;
//                  LANG C.UTF-8.
// Nothing else of the account's environment is passed on.
class EnforcerLauncher {
public:
    // All references outlive this object; `enforcerPath` is the installed kdnwatch.
    EnforcerLauncher(const ProcessTable& processes, const AccountDirectory& accounts, AccountProgramStarter& starter,
                     QString enforcerPath, QString runtimeRoot = QStringLiteral("/run/user"));

    // The environment for `session`; empty with `whyNot` set when the session
    // has no local display to start the enforcer on.
    QStringList environmentFor(const LoginSession& session, const QString& home, QString* whyNot) const;

    // Starts the enforcer in `session`; `done` as AccountProgramStarter's (also
    // for an account or display that cannot be found, then from the event loop).
    void start(const LoginSession& session, AccountProgramStarter::Done done);

private:
    QList<ProcessId> sessionProcesses(const LoginSession& session) const;

    const ProcessTable& processes_;
    const AccountDirectory& accounts_;
    AccountProgramStarter& starter_;
    QString enforcerPath_;
    QString runtimeRoot_;
    QObject context_;  // receiver of the queued refusals
};

}  // namespace keldrin::guard

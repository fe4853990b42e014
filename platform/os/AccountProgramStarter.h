#pragma once

#include "platform/os/AccountDirectory.h"
#include "platform/os/Processes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace keldrin {

// What to start as another account, and how.
struct AccountLaunch {
    AccountEntry account;
    QString program;  // absolute path; started without arguments
    QStringList environment;  // the whole environment, "NAME=value" each
};

// Starts programs as another account, for a service running as root. Main
// thread only.
class AccountProgramStarter {
public:
    // Whether the program was started, and what runs it ("process 1234", a
    // unit's name) or why it was not.
    using Done = std::function<void(bool started, const QString& detail)>;

    virtual ~AccountProgramStarter() = default;
    // Starts `launch.program` as the account (its user id, primary group and
    // groups) with exactly `launch.environment`, in the account's home folder
    // (else "/"), standard streams on /dev/null, detached: it outlives the
    // caller and is never waited for. The program is never looked up in PATH
    // and no shell is involved. `done` is called once, from the event loop,
    // never from within this call (nor after this object is destroyed).
    virtual void startAs(const AccountLaunch& launch, Done done) = 0;
};

}  // namespace keldrin

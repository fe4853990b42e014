#pragma once

#include "platform/os/AccountProgramStarter.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>

namespace keldrin {

// Starts the program as a transient service of systemd (Manager.StartTransientUnit
// on org.freedesktop.systemd1): "keldrin-enforcer-<uid>-<n>.service" with
// ExecStart = the program, User = the account, Environment = the launch's,
// WorkingDirectory = the home folder (when it exists), in the account's slice
// "user-<uid>.slice", collected when it ends. systemd itself starts it, so it
// runs outside the confinement of the service that asks (its read-only file
// system, its capability bounds) and is not ended with it.
//
// `done` is called when systemd's job for the unit has finished: started when
// its result is "done", else not (with the result or the call's error).
class SystemdAccountProgramStarter final : public QObject, public AccountProgramStarter {
    Q_OBJECT
public:
    // On `bus` (the system bus; tests use a private one); the connection is shared.
    explicit SystemdAccountProgramStarter(const QDBusConnection& bus, QObject* parent = nullptr);

    void startAs(const AccountLaunch& launch, Done done) override;

    // Whether systemd runs this machine (its runtime folder exists).
    static bool systemdRuns();

private slots:
    void onJobRemoved(quint32 id, const QDBusObjectPath& job, const QString& unit, const QString& result);

private:
    QDBusConnection bus_;
    bool subscribed_ = false;
    quint64 started_ = 0;
    QHash<QString, std::pair<QString, Done>> jobs_;  // job path -> unit, done
};

}  // namespace keldrin

#pragma once

#include "guard/GuardDiagnostics.h"
#include "guard/GuardService.h"
#include "tests/support/FakeAccountServices.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeLoginManager.h"
#include "tests/support/FakeProcessTable.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace keldrin::test {

// Records what the service tells the web-traffic part.
class FakeWebTrafficControl final : public guard::WebTrafficControl {
public:
    bool start(QString* error) override
    {
        ++starts;
        *error = startError;
        started = startError.isEmpty();
        return started;
    }
    void setRestrictedAccounts(const QList<guard::WebRestriction>& accounts) override { updates.append(accounts); }
    void stop() override { stopped = true; }

    QString startError;  // a start fails with it when it is not empty
    int starts = 0;
    bool started = false;
    bool stopped = false;
    QList<QList<guard::WebRestriction>> updates;
};

// The guard service on fakes: a program folder whose active profile "KIDS"
// has a row for the account "kid" (uid 1001) and none for "parent" (uid 1000),
// a state folder of its own, a fake clock starting Monday 2 March 2026 09:00
// (an hour no schedule below forbids), fake sessions, processes and starter.
class GuardFixture : public ::testing::Test {
protected:
    static constexpr quint32 kKidUid = 1001;
    static constexpr quint32 kParentUid = 1000;
    static inline const QString kKid = QStringLiteral("kid");
    static inline const QString kParent = QStringLiteral("parent");

    GuardFixture();
    ~GuardFixture() override;

    // Writes kid's row of the profile with `columns` (SQL "column = value"
    // pairs) besides the name; an empty text removes the row.
    void setKidPolicy(const QString& columns);
    void startGuard();
    // Stops the service (it stores its counters) and forgets it.
    void stopGuard();
    // Moves the clock on second by second, one check per second.
    void runSeconds(int seconds);

    // A live enforcer of `uid` on display :0, as the installed kdnwatch.
    void addEnforcer(ProcessId pid, quint32 uid);
    LoginSession kidSession(bool active = true) const
    {
        return FakeLoginManager::graphical(QStringLiteral("k1"), kKidUid, kKid, active);
    }
    // The events of the guard's event log, "EVENT" each, in order.
    QStringList events() const;
    QString enforcerPath() const { return program_.file(QStringLiteral("kdnwatch")); }

    TempProgramFolder program_;
    QTemporaryDir stateRoot_;
    QString stateFolder_;
    FakeClock clock_;
    FakeLoginManager login_;
    FakeProcessTable processes_;
    FakeAccountDirectory accounts_;
    FakeAccountProgramStarter starter_;
    FakeWebTrafficControl web_;
    QStringList diagnosticLines_;
    guard::GuardDiagnostics diagnostics_;
    std::unique_ptr<guard::GuardService> service_;
};

}  // namespace keldrin::test

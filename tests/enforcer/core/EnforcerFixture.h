#pragma once

#include "enforcer/core/Enforcer.h"
#include "platform/registry/Registry.h"
#include "tests/enforcer/core/FakeDesktop.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace keldrin::test {

// A program folder with a profile "KIDS" chosen in the settings key, fake
// clock, accounts, shell, session and desktop, and a way to start the enforcer
// core on it.
class EnforcerFixture : public ::testing::Test {
protected:
    using Enforcer = enforcer::Enforcer;
    using State = enforcer::Enforcer::State;

    EnforcerFixture();

    // Writes the settings key with the active profile name and extra value lines.
    void writeSettings(const QString& profileName, const QString& extraLines = {});
    // Creates Profile/<name>.kdn with a main row (password) and a Users row for "kid".
    QString createProfile(const QString& name = QStringLiteral("KIDS"),
                          const QString& password = QStringLiteral("secret"));
    // Sets the profile file's modification time `secondsAhead` after the fake now.
    void touchProfile(const QString& path, int secondsAhead);
    // The enforcer without its start-up sequence (add subsystems, then startUp).
    std::unique_ptr<Enforcer> makeEnforcer();
    // The enforcer after its start-up sequence.
    std::unique_ptr<Enforcer> startEnforcer();

    // Rows of the kid's log database.
    int countRows(const QString& sqlCountStatement);
    int countEvents(const QString& message, const QString& action);

    TempProgramFolder dir;
    FakeClock clock;
    FakeAccounts accounts;
    FakeShell shell;
    FakeSession session;
    FakeDesktop desktop;
    Registry registry;
    QStringList echoed;
    QStringList shownErrors;
    QString guardCounters;  // the guard's counters file the enforcer reads (none when empty)
};

}  // namespace keldrin::test

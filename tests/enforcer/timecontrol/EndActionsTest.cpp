#include "enforcer/timecontrol/EndActions.h"
#include "tests/enforcer/core/EnforcerFixture.h"

#include <memory>
#include <ostream>

namespace keldrin::test {
namespace {

// The enforcer started on a profile whose policy has a message and a break
// length, with the end actions made as the time control makes them.
class LockFixture : public EnforcerFixture {
protected:
    void start()
    {
        const QString profile = createProfile();
        dir.runSql(profile,
                   QStringLiteral("UPDATE Users SET CustMess='Time for a break', LongBreak='00:15:00' "
                                  "WHERE Names='kid'"));
        serv = startEnforcer();
        ASSERT_TRUE(serv->policy().hasRow);
        endActions =
            std::make_unique<enforcer::EndActions>(session, serv->user(), desktop, serv->policy(), serv->diagnostics());
    }

    // Diagnostic lines written by the end actions.
    QStringList endActionLines() const { return serv->diagnostics().lines().filter(QStringLiteral("end action")); }

    std::unique_ptr<Enforcer> serv;
    std::unique_ptr<enforcer::EndActions> endActions;
};

struct EndActionCase {
    const char* name;
    int code;
    QStringList requests;
    bool lockWindowShown;
};

void PrintTo(const EndActionCase& row, std::ostream* out)
{
    *out << row.name;
}

class EndActionTable : public LockFixture, public ::testing::WithParamInterface<EndActionCase> {};

TEST_P(EndActionTable, CarriesOutTheActionOfTheCode)
{
    start();
    const EndActionCase& row = GetParam();
    endActions->PerformEndAction(row.code);
    EXPECT_EQ(session.requests, row.requests);
    EXPECT_EQ(desktop.lockShown, row.lockWindowShown);
    if (row.lockWindowShown) {
        EXPECT_EQ(desktop.lockMessage, QStringLiteral("Time for a break"));
        EXPECT_EQ(desktop.lockSeconds, 900);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, EndActionTable,
                         ::testing::Values(EndActionCase{"LogOff", 1, {QStringLiteral("logOff")}, false},
                                           EndActionCase{"Restart", 2, {QStringLiteral("reboot")}, false},
                                           EndActionCase{"ShutDown", 3, {QStringLiteral("powerOff")}, false},
                                           EndActionCase{"Suspend", 4, {QStringLiteral("suspend")}, false},
                                           EndActionCase{"Lock", 5, {QStringLiteral("lock")}, false},
                                           EndActionCase{"LockWindow", 6, {}, true},
                                           EndActionCase{"ZeroDoesNothing", 0, {}, false},
                                           EndActionCase{"SevenDoesNothing", 7, {}, false},
                                           EndActionCase{"NegativeDoesNothing", -1, {}, false}),
                         [](const ::testing::TestParamInfo<EndActionCase>& info) {
                             return std::string(info.param.name);
                         });

using EndActionGates = LockFixture;

TEST_F(EndActionGates, NothingHappensWhileTheDesktopIsLocked)
{
    start();
    session.takesInput = false;
    for (int code = 1; code <= 6; ++code)
        endActions->PerformEndAction(code);
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_FALSE(desktop.lockShown);
}

TEST_F(EndActionGates, LockIsRepeatedOnceTheSessionIsUnlocked)
{
    start();
    session.takesInput = false;
    endActions->PerformEndAction(5);
    EXPECT_TRUE(session.requests.isEmpty());
    session.takesInput = true;
    endActions->PerformEndAction(5);
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
}

TEST_F(EndActionGates, AnotherUsersInstanceCarriesOutNothing)
{
    start();
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    for (int code = 1; code <= 6; ++code)
        endActions->PerformEndAction(code);
    EXPECT_FALSE(desktop.lockShown);
    EXPECT_TRUE(session.requests.isEmpty());
}

TEST_F(EndActionGates, RepeatedActionsWriteOneDiagnosticLineEach)
{
    start();
    session.takesInput = false;
    for (int tick = 0; tick < 3; ++tick)
        endActions->PerformEndAction(5);
    session.takesInput = true;
    for (int tick = 0; tick < 3; ++tick)
        endActions->PerformEndAction(5);
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    endActions->PerformEndAction(5);

    EXPECT_EQ(session.requests.size(), 3);
    const QStringList lines = endActionLines();
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("end action 5 not taken: the desktop is locked")));
    EXPECT_TRUE(lines[1].contains(QLatin1String("end action 5: lock the session")));
    EXPECT_TRUE(lines[2].contains(QLatin1String("end action 5 not taken: not the active user")));
}

}  // namespace
}  // namespace keldrin::test

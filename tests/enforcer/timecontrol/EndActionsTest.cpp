#include "tests/enforcer/timecontrol/LockTestFixture.h"

#include <QToolButton>

#include <ostream>

namespace keldrin::test {
namespace {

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
    EXPECT_EQ(lockWindow->isVisible(), row.lockWindowShown);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EndActionTable,
    ::testing::Values(EndActionCase{"LogOff", 1, {QStringLiteral("logOff")}, false},
                      EndActionCase{"Restart", 2, {QStringLiteral("reboot")}, false},
                      EndActionCase{"ShutDown", 3, {QStringLiteral("powerOff")}, false},
                      EndActionCase{"Suspend", 4, {QStringLiteral("suspend")}, false},
                      EndActionCase{"Lock", 5, {QStringLiteral("lock")}, false},
                      EndActionCase{"LockWindow", 6, {}, true},
                      EndActionCase{"ZeroDoesNothing", 0, {}, false},
                      EndActionCase{"SevenDoesNothing", 7, {}, false},
                      EndActionCase{"NegativeDoesNothing", -1, {}, false}),
    [](const ::testing::TestParamInfo<EndActionCase>& info) { return std::string(info.param.name); });

using EndActionGates = LockFixture;

TEST_F(EndActionGates, NothingHappensWhileTheDesktopIsLocked)
{
    start();
    session.takesInput = false;
    for (int code = 1; code <= 6; ++code)
        endActions->PerformEndAction(code);
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_FALSE(lockWindow->isVisible());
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

TEST_F(EndActionGates, AnotherUsersInstanceCarriesOutNothingAlsoFromTheButtons)
{
    start();
    activeUser = false;
    for (int code = 1; code <= 6; ++code)
        endActions->PerformEndAction(code);
    EXPECT_FALSE(lockWindow->isVisible());

    lockWindow->show();  // shown while this account was still the active one
    lockWindow->sSpeedButton1->click();
    lockWindow->sSpeedButton3->click();
    lockWindow->sSpeedButton2->click();
    EXPECT_TRUE(session.requests.isEmpty());
}

TEST_F(EndActionGates, ButtonsRequestRestartShutdownAndLock)
{
    start();
    endActions->PerformEndAction(6);
    ASSERT_TRUE(lockWindow->isVisible());
    lockWindow->sSpeedButton1->click();
    lockWindow->sSpeedButton3->click();
    lockWindow->sSpeedButton2->click();
    EXPECT_EQ(session.requests,
              (QStringList{QStringLiteral("reboot"), QStringLiteral("powerOff"), QStringLiteral("lock")}));
    EXPECT_FALSE(lockWindow->isVisible());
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
    activeUser = false;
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

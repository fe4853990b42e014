// The guard holds a restricted account to its time rules: counting while a
// session is in front, locking when a rule stops it, the end action after
// the grace, counters that survive a restart and that the account can read.

#include "guard/StateFolder.h"
#include "guard/TimeEnforcement.h"
#include "shared/timerules/GuardCounters.h"
#include "tests/guard/GuardFixture.h"

#include <sys/stat.h>

namespace keldrin::test {
namespace {

using guard::GuardEvents;
using PowerAction = LoginManager::PowerAction;

constexpr int kGraceSeconds = guard::TimeEnforcement::kGraceMs / 1000;

class TimeEnforcementTest : public GuardFixture {
protected:
    // kid with a daily total of one minute (used up after two minutes of work)
    // and `actions`, in a session in front with its enforcer.
    void startWithDailyMinute(const QString& actions)
    {
        setKidPolicy(QStringLiteral("EnableTotalTime = -1, TotalTime = '00:01', Actions = '%1'").arg(actions));
        login_.list = {kidSession()};
        addEnforcer(500, kKidUid);
        startGuard();
    }
    timerules::GuardCounters published() const
    {
        return timerules::readGuardCounters(timerules::guardCountersPath(stateFolder_, kKidUid))
            .value_or(timerules::GuardCounters{});
    }
};

TEST_F(TimeEnforcementTest, AUsedUpDayLocksTheSessionAndAsksAgainEveryFewSeconds)
{
    startWithDailyMinute(QStringLiteral("4"));
    runSeconds(119);
    EXPECT_TRUE(login_.locked.isEmpty()) << "one whole minute over the limit is needed, as the enforcer counts";
    runSeconds(1);
    EXPECT_EQ(login_.locked, QStringList{QStringLiteral("k1")});
    runSeconds(30);
    EXPECT_EQ(login_.locked.size(), 7) << "again every 5 s";
    EXPECT_TRUE(events().contains(GuardEvents::kTimeStop));
    runSeconds(10);
    EXPECT_EQ(published().workedOn(clock_.now()), 120) << "nothing counted while stopped";
}

struct EndActionCase {
    const char* name;
    const char* actions;
    bool refusePower;
    QList<PowerAction> power;
    bool sessionEnded;
};

void PrintTo(const EndActionCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndActionTest : public TimeEnforcementTest, public ::testing::WithParamInterface<EndActionCase> {};

// Two minutes after the first lock request the account's end action is
// carried out through logind; where it cannot be, the session is ended.
TEST_P(EndActionTest, CarriedOutTwoMinutesAfterTheFirstLock)
{
    const EndActionCase& c = GetParam();
    login_.refusePower = c.refusePower;
    startWithDailyMinute(QString::fromLatin1(c.actions));
    runSeconds(120);
    ASSERT_FALSE(login_.locked.isEmpty());
    runSeconds(kGraceSeconds - 1);
    EXPECT_TRUE(login_.power.isEmpty());
    EXPECT_TRUE(login_.terminated.isEmpty());
    runSeconds(1);
    EXPECT_EQ(login_.power, c.power);
    EXPECT_EQ(login_.terminated, c.sessionEnded ? QStringList{QStringLiteral("k1")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, EndActionTest,
    ::testing::Values(EndActionCase{"LogOffEndsTheSession", "0", false, {}, true},
                      EndActionCase{"RestartIsAskedOfLogind", "1", false, {PowerAction::Reboot}, false},
                      EndActionCase{"ARefusedShutDownEndsTheSession", "2", true, {PowerAction::PowerOff}, true},
                      EndActionCase{"SuspendIsAskedOfLogind", "3", false, {PowerAction::Suspend}, false},
                      EndActionCase{"LockKeepsTheSessionAskedToLock", "4", false, {}, false},
                      EndActionCase{"AnActionOfNoKindEndsTheSession", "9", false, {}, true}),
    [](const ::testing::TestParamInfo<EndActionCase>& info) { return std::string(info.param.name); });

// A suspended machine woken again (or a restart that never came) and still
// out of time: one grace later the session ends.
TEST_F(TimeEnforcementTest, AnEndActionThatDidNotEndTheStretchEndsTheSessionOneGraceLater)
{
    startWithDailyMinute(QStringLiteral("3"));
    runSeconds(120 + kGraceSeconds);
    ASSERT_EQ(login_.power, QList<PowerAction>{PowerAction::Suspend});
    runSeconds(kGraceSeconds);
    EXPECT_EQ(login_.power.size(), 1);
    EXPECT_EQ(login_.terminated, QStringList{QStringLiteral("k1")});
}

// A session in the background never restarts or powers off the machine under
// the account in front; the action waits until the session is in front.
TEST_F(TimeEnforcementTest, TheEndActionWaitsWhileTheSessionIsInTheBackground)
{
    startWithDailyMinute(QStringLiteral("2"));
    runSeconds(120);
    login_.list = {kidSession(false), FakeLoginManager::graphical(QStringLiteral("p1"), kParentUid, kParent, true)};
    runSeconds(kGraceSeconds * 2);
    EXPECT_TRUE(login_.power.isEmpty());
    EXPECT_TRUE(login_.locked.contains(QStringLiteral("k1")));
    EXPECT_FALSE(login_.locked.contains(QStringLiteral("p1")));
    login_.list = {kidSession(true)};
    runSeconds(1);
    EXPECT_EQ(login_.power, QList<PowerAction>{PowerAction::PowerOff});
}

TEST_F(TimeEnforcementTest, AForbiddenHourLocksAtOnceAndCountsNothing)
{
    setKidPolicy(QStringLiteral("EnableTime = -1, SheldueTime = ';90=1', Actions = '4'"));  // Monday 9:00-9:59
    login_.list = {kidSession()};
    addEnforcer(500, kKidUid);
    startGuard();
    EXPECT_EQ(login_.locked, QStringList{QStringLiteral("k1")});
    runSeconds(3600);  // to 10:00, an hour the schedule allows
    login_.clearRequests();
    runSeconds(60);
    EXPECT_TRUE(login_.locked.isEmpty());
    stopGuard();
    EXPECT_EQ(published().workedOn(clock_.now()), 60);
    EXPECT_EQ(events().count(GuardEvents::kTimeStopEnded), 1);
}

// Only a session in front on its seat counts; a restarted guard goes on from
// what it stored, and the account can read (not write) what it counted.
TEST_F(TimeEnforcementTest, CountersCountTheSessionInFrontAndSurviveARestart)
{
    login_.list = {kidSession(false)};
    addEnforcer(500, kKidUid);
    startGuard();
    runSeconds(60);
    login_.list = {kidSession(true)};
    runSeconds(91);  // counted from the first check that sees it in front
    stopGuard();
    EXPECT_EQ(published().workedOn(clock_.now()), 90);
    EXPECT_EQ(published().usedInWeekOf(clock_.now()), 90);

    startGuard();
    runSeconds(30);
    stopGuard();
    EXPECT_EQ(published().workedOn(clock_.now()), 120);

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(timerules::guardCountersPath(stateFolder_, kKidUid)).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_gid, kKidUid);
    EXPECT_EQ(status.st_uid, ::geteuid());
}

// The account's own log plays no part: removing it changes no limit.
TEST_F(TimeEnforcementTest, ADeletedLogOfTheAccountChangesNoLimit)
{
    startWithDailyMinute(QStringLiteral("4"));
    runSeconds(60);
    QFile::remove(program_.file(QStringLiteral("Log/Log_kid.mdb")));
    runSeconds(60);
    EXPECT_EQ(login_.locked, QStringList{QStringLiteral("k1")});
}

TEST_F(TimeEnforcementTest, ANewDayAndANewWeekStartTheirCountersAgain)
{
    setKidPolicy(QStringLiteral("Actions = '0'"));
    clock_.setNow(DateTime::fromCivil(2026, 3, 8, 23, 59, 0));  // Sunday
    login_.list = {kidSession()};
    addEnforcer(500, kKidUid);
    startGuard();
    runSeconds(90);
    stopGuard();
    EXPECT_EQ(published().workedOn(clock_.now()), 30) << "only the part after midnight";
    EXPECT_EQ(published().usedInWeekOf(clock_.now()), 30);
}

}  // namespace
}  // namespace keldrin::test

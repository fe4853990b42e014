#include "tests/enforcer/timecontrol/TimeControlFixture.h"

namespace keldrin::test {
namespace {

const DateTime kMonday1430 = DateTime::fromCivil(2026, 3, 2, 14, 30);

struct ScheduleCase {
    const char* name;
    DateTime now;
    const char* schedule;
    bool forbidden;
};

class ScheduleTest : public TimeControlFixture, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTest, ForbiddenHourShowsTheLockWindowAndStopsCounting)
{
    const ScheduleCase& c = GetParam();
    setPolicy(QStringLiteral("ShowMess=-1, SheldueTime='%1'").arg(QString::fromLatin1(c.schedule)));
    start();
    clock.setNow(c.now);
    control->checkSchedule();
    EXPECT_EQ(desktop.lockShown, c.forbidden);
    EXPECT_EQ(counting(), !c.forbidden);
    EXPECT_TRUE(session.requests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ScheduleTest,
    ::testing::Values(ScheduleCase{"MondayAfternoonForbidden", kMonday1430, ";140=1", true},
                      ScheduleCase{"MondayAfternoonAllowed", kMonday1430, ";140=0", false},
                      ScheduleCase{"EmptyValueForbids", kMonday1430, ";140=", true},
                      ScheduleCase{"ItemWithoutValueForbids", kMonday1430, ";140", true},
                      ScheduleCase{"OtherHourDoesNotMatch", kMonday1430, ";141=1;14=1;1400=1", false},
                      ScheduleCase{"SundayLateUses236", DateTime::fromCivil(2026, 3, 8, 23, 10), ";236=1", true},
                      ScheduleCase{"MondayMidnightUses00", DateTime::fromCivil(2026, 3, 2, 0, 5), ";00=1", true},
                      ScheduleCase{"WednesdayNineUses92", DateTime::fromCivil(2026, 3, 4, 9, 0), ";92=1", true},
                      ScheduleCase{"AnyForbiddingItemWins", kMonday1430, ";140=0;140=1", true}),
    [](const auto& info) { return std::string(info.param.name); });

class TimeStopTest : public TimeControlFixture {};

TEST_F(TimeStopTest, ActionThatIsNoNumberEndsTheCheckWithoutAction)
{
    for (const char* actions : {"x", "", "1.5", "-1"}) {
        setPolicy(QStringLiteral("ShowMess=0, Actions='%1', SheldueTime=';140=1'").arg(QLatin1String(actions)));
        start();
        clock.setNow(kMonday1430);
        control->checkSchedule();
        control->checkSchedule();
        EXPECT_TRUE(session.requests.isEmpty()) << actions;
        EXPECT_FALSE(desktop.lockShown) << actions;
    }
    EXPECT_EQ(shownErrors.size(), 4) << "each policy's error once, not once per check";
}

TEST_F(TimeStopTest, ForbiddenHourWithoutMessageRunsThePolicyActionAtEveryCheck)
{
    setPolicy(QStringLiteral("ShowMess=0, Actions=1, SheldueTime=';140=1'"));
    start();
    clock.setNow(kMonday1430);
    control->checkSchedule();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("reboot")});
    EXPECT_FALSE(desktop.lockShown);
    EXPECT_FALSE(counting());

    control->checkSchedule();
    EXPECT_EQ(session.requests.size(), 2) << "requested again until it takes effect";

    session.takesInput = false;  // locked: nothing is repeated
    control->checkSchedule();
    EXPECT_EQ(session.requests.size(), 2);
}

TEST_F(TimeStopTest, AllowedHourSwitchesCountingBackOn)
{
    setPolicy(QStringLiteral("ShowMess=0, Actions=4, SheldueTime=';140=1;150=0'"));
    start();
    clock.setNow(kMonday1430);
    control->checkSchedule();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_FALSE(counting());
    clock.setNow(kMonday1430.addSeconds(3600));
    control->checkSchedule();
    EXPECT_TRUE(counting());
    EXPECT_EQ(session.requests.size(), 1);
}

struct LimitCase {
    const char* name;
    DateTime now;
    const char* policy;
    const char* workInDay;
    qint64 workInWeek;
    bool locked;
};

class LimitTest : public TimeControlFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, CounterOverTheLimitLocksTheSession)
{
    const LimitCase& c = GetParam();
    setPolicy(QString::fromLatin1(c.policy));
    clock.setNow(c.now);
    start();
    const QString today = c.now.format(QStringLiteral("yyyy-mm-dd"));
    setTimeRow(QStringLiteral("WORKINDAY='%1', LASTWORKINDAY='%2', WORKINWEEK=%3, LASTWORKINWEEK='%2'")
                   .arg(QString::fromLatin1(c.workInDay), today)
                   .arg(c.workInWeek));
    control->checkLimits();
    EXPECT_EQ(session.requests, c.locked ? QStringList{QStringLiteral("lock")} : QStringList{});
    EXPECT_EQ(counting(), !c.locked);
}

const DateTime kFriday = DateTime::fromCivil(2026, 3, 6, 15, 0);
const DateTime kSaturday = DateTime::fromCivil(2026, 3, 7, 15, 0);
const DateTime kSunday = DateTime::fromCivil(2026, 3, 8, 15, 0);
const char* const kDaily = "EnableTotalTime=-1, TotalTime='02:00'";
const char* const kDailyWithBonus = "EnableTotalTime=-1, TotalTime='02:00', EnableBonus=-1, TimeForBonus='01:00'";

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    ::testing::Values(
        LimitCase{"DailyReached", kFriday, kDaily, "02:00", 0, false},
        LimitCase{"DailyPassed", kFriday, kDaily, "02:01", 0, true},
        LimitCase{"DailySecondsDoNotCount", kFriday, kDaily, "02:00:59", 0, false},
        LimitCase{"BonusNotOnFriday", kFriday, kDailyWithBonus, "02:01", 0, true},
        LimitCase{"BonusOnSaturday", kSaturday, kDailyWithBonus, "03:00", 0, false},
        LimitCase{"BonusPassedOnSaturday", kSaturday, kDailyWithBonus, "03:01", 0, true},
        LimitCase{"BonusOnSunday", kSunday, kDailyWithBonus, "02:30", 0, false},
        LimitCase{"BonusSwitchedOff", kSaturday,
                  "EnableTotalTime=-1, TotalTime='02:00', EnableBonus=0, TimeForBonus='01:00'", "02:01", 0, true},
        LimitCase{"DailySwitchedOff", kFriday, "EnableTotalTime=0, TotalTime='02:00'", "05:00", 0, false},
        LimitCase{"WeeklyReached", kFriday, "EnableWeek=-1, TotalWeek='10:00'", "00:00", 36000, false},
        LimitCase{"WeeklyPassed", kFriday, "EnableWeek=-1, TotalWeek='10:00'", "00:00", 36001, true},
        LimitCase{"WeeklyOverADay", kFriday, "EnableWeek=-1, TotalWeek='40:00'", "00:00", 144000, false},
        LimitCase{"UnreadableWeeklyLimitIsZero", kFriday, "EnableWeek=-1, TotalWeek='ten'", "00:00", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeStopTest, CountersOfAnotherDayDoNotCount)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='01:00'"));
    start();
    setTimeRow(
        QStringLiteral("WORKINDAY='05:00', LASTWORKINDAY='2026-03-01', WORKINWEEK=99999, LASTWORKINWEEK='2026-03-01'"));
    control->checkLimits();
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_TRUE(counting());
}

TEST_F(TimeStopTest, WeeklyPartDecidesCountingWhenBothLimitsAreOn)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='10:00'"));
    start();
    setTimeRow(
        QStringLiteral("WORKINDAY='02:01', LASTWORKINDAY='2026-03-02', WORKINWEEK=100, LASTWORKINWEEK='2026-03-02'"));
    control->checkLimits();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_TRUE(counting());
}

TEST_F(TimeStopTest, InstanceOfAnotherUserNeverStopsItsUser)
{
    setPolicy(QStringLiteral(
        "ShowMess=0, Actions=0, SheldueTime=';90=1', EnableTotalTime=-1, TotalTime='00:00', "
        "EnableWeek=-1, TotalWeek='00:00', EnableBreak=-1, PeriodBreak='00:00:00', LongBreak='00:15:00'"));
    start();
    setTimeRow(
        QStringLiteral("WORKINDAY='05:00', LASTWORKINDAY='2026-03-02', WORKINWEEK=99999, LASTWORKINWEEK='2026-03-02'"));
    accounts.setLastLoggedOn(QStringLiteral("other"));
    clock.advanceSeconds(10);  // inside the break
    control->checkSchedule();
    control->checkLimits();
    control->checkBreak();
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_FALSE(desktop.lockShown);
    EXPECT_TRUE(counting());
    EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), 0);

    accounts.setLastLoggedOn(QStringLiteral("kid"));
    control->checkSchedule();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("logOff")});
}

TEST_F(TimeStopTest, TimeSwitchOffStopsTheScheduleButNotTheLimits)
{
    setPolicy(QStringLiteral("EnableTime=0, ShowMess=-1, SheldueTime=';90=1', EnableTotalTime=-1, TotalTime='01:00'"));
    start();
    setTimeRow(QStringLiteral("WORKINDAY='01:01', LASTWORKINDAY='2026-03-02'"));
    control->checkSchedule();
    EXPECT_FALSE(desktop.lockShown);
    control->checkLimits();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
}

}  // namespace
}  // namespace keldrin::test

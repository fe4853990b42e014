/*
 * Tests the time control's schedule, limit and break checks against the lock window, the session
 * requests and whether counting goes on. The schedule cases show which policy key the current hour
 * and weekday select, and how far the lock window's countdown reaches. The limit cases compare the
 * day and week counters with their limits, the weekend bonus and the day the counters were
 * written. Further tests cover a policy action that is not a number, actions repeated at each
 * check, counting coming back in an allowed hour, the gates of the session in front and the last
 * log-on, and a schedule that is switched off.
 */
#include "enforcer/timecontrol/EndActions.h"
#include "tests/enforcer/timecontrol/TimeControlFixture.h"

#include <optional>

namespace keldrin::test {
namespace {

using enforcer::EndActions;

// Monday 14:30, thirty minutes before the end of its hour.
const DateTime kMonday1430 = DateTime::fromCivil(2026, 3, 2, 14, 30);

// Every hour of the week forbidden.
QString wholeWeek()
{
    QString schedule;
    for (int hour = 0; hour < 24; ++hour)
        for (int day = 0; day < 7; ++day)
            schedule += QStringLiteral(";%1%2=1").arg(hour).arg(day);
    return schedule;
}

struct ScheduleCase {
    const char* name;
    DateTime now;
    QString schedule;
    bool forbidden;
    std::optional<int> secondsLeft;  // the lock window's countdown: to the end of the forbidden stretch
};

class ScheduleTest : public TimeControlFixture, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTest, ForbiddenHourShowsTheLockWindowUntilTheStretchEndsAndStopsCounting)
{
    const ScheduleCase& c = GetParam();
    // ShowMess=-1 makes a forbidden hour show the lock window with the custom message.
    setPolicy(QStringLiteral("ShowMess=-1, CustMess='Not now', SheldueTime='%1'").arg(c.schedule));
    start();
    clock.setNow(c.now);
    control->checkSchedule();
    EXPECT_EQ(desktop.lockShown, c.forbidden);
    EXPECT_EQ(counting(), !c.forbidden);
    // A forbidden hour that shows the message sends nothing to the session.
    EXPECT_TRUE(session.requests.isEmpty());
    if (c.forbidden) {
        EXPECT_EQ(desktop.lockNotice,
                  (enforcer::LockNotice{QStringLiteral("Not now"), EndActions::kScheduleReason, c.secondsLeft}));
    }
}

// The key is the hour followed by the weekday, with Monday 0 and Sunday 6, so Monday 14:30 reads
// "140". Only the exact key matches; an empty value or a missing value forbids, and one forbidding
// duplicate wins. The countdown runs to the end of the forbidden stretch. With 14, 15 and 16
// forbidden and 17 not, 14:30 to 17:00 is 9000 seconds. Sunday 23:10 with Monday 00 forbidden runs
// across the week's end to 01:00, which is 6600 seconds.
INSTANTIATE_TEST_SUITE_P(
    Keys, ScheduleTest,
    ::testing::Values(ScheduleCase{"MondayAfternoonForbidden", kMonday1430, ";140=1", true, 1800},
                      ScheduleCase{"MondayAfternoonAllowed", kMonday1430, ";140=0", false, {}},
                      ScheduleCase{"EmptyValueForbids", kMonday1430, ";140=", true, 1800},
                      ScheduleCase{"ItemWithoutValueForbids", kMonday1430, ";140", true, 1800},
                      ScheduleCase{"OtherHourDoesNotMatch", kMonday1430, ";141=1;14=1;1400=1", false, {}},
                      ScheduleCase{"SundayLateUses236", DateTime::fromCivil(2026, 3, 8, 23, 10), ";236=1", true, 3000},
                      ScheduleCase{"MondayMidnightUses00", DateTime::fromCivil(2026, 3, 2, 0, 5), ";00=1", true, 3300},
                      ScheduleCase{"WednesdayNineUses92", DateTime::fromCivil(2026, 3, 4, 9, 0), ";92=1", true, 3600},
                      ScheduleCase{"AnyForbiddingItemWins", kMonday1430, ";140=0;140=1", true, 1800},
                      ScheduleCase{"StretchOfHours", kMonday1430, ";140=1;150=1;160=1;180=1", true, 9000},
                      ScheduleCase{"StretchIntoTheNextWeek", DateTime::fromCivil(2026, 3, 8, 23, 10), ";236=1;00=1",
                                   true, 6600},
                      ScheduleCase{"WholeWeekHasNoCountdown", kMonday1430, wholeWeek(), true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class TimeStopTest : public TimeControlFixture {};

TEST_F(TimeStopTest, ActionThatIsNoNumberEndsTheCheckWithoutAction)
{
    // Values that are not a whole number, or are negative.
    for (const char* actions : {"x", "", "1.5", "-1"}) {
        setPolicy(QStringLiteral("ShowMess=0, Actions='%1', SheldueTime=';140=1'").arg(QLatin1String(actions)));
        start();
        clock.setNow(kMonday1430);
        control->checkSchedule();
        // Two checks per policy show that its error is not repeated.
        control->checkSchedule();
        EXPECT_TRUE(session.requests.isEmpty()) << actions;
        EXPECT_FALSE(desktop.lockShown) << actions;
    }
    EXPECT_EQ(shownErrors.size(), 4) << "each policy's error once, not once per check";
}

TEST_F(TimeStopTest, ForbiddenHourWithoutMessageRunsThePolicyActionAtEveryCheck)
{
    // Action 1 requests a reboot.
    setPolicy(QStringLiteral("ShowMess=0, Actions=1, SheldueTime=';140=1'"));
    start();
    clock.setNow(kMonday1430);
    control->checkSchedule();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("reboot")});
    EXPECT_FALSE(desktop.lockShown);
    // The forbidden hour stops counting even without a lock window.
    EXPECT_FALSE(counting());

    control->checkSchedule();
    EXPECT_EQ(session.requests.size(), 2) << "requested again until it takes effect";

    // With the session not in front, the gate stops the repeat.
    session.inFront = false;  // another session is in front: nothing is repeated
    control->checkSchedule();
    EXPECT_EQ(session.requests.size(), 2);
}

TEST_F(TimeStopTest, AllowedHourSwitchesCountingBackOnAndHidesTheLockWindow)
{
    // Action 4 locks and also shows the window; hour 15 is allowed.
    setPolicy(QStringLiteral("ShowMess=0, Actions=4, SheldueTime=';140=1;150=0'"));
    start();
    clock.setNow(kMonday1430);
    control->checkSchedule();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_TRUE(desktop.lockShown);
    EXPECT_FALSE(counting());
    // At 15:30, key "150" allows the hour.
    clock.setNow(kMonday1430.addSeconds(3600));
    control->checkSchedule();
    EXPECT_TRUE(counting());
    EXPECT_FALSE(desktop.lockShown);
    // No further request is sent once the hour is allowed.
    EXPECT_EQ(session.requests.size(), 1);
}

struct LimitCase {
    const char* name;
    DateTime now;
    const char* policy;
    const char* workInDay;
    qint64 workInWeek;
    int countedDaysAgo;  // when the counters were last updated
    QString reason;  // empty: not locked
};

class LimitTest : public TimeControlFixture, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitTest, CounterOverTheLimitLocksTheSessionBehindTheLockWindow)
{
    const LimitCase& c = GetParam();
    setPolicy(QString::fromLatin1(c.policy));
    clock.setNow(c.now);
    start();
    // Dates the counters countedDaysAgo days before now, in the log's date format.
    const QString counted = c.now.addSeconds(-86400LL * c.countedDaysAgo).format(QStringLiteral("yyyy-mm-dd"));
    setTimeRow(QStringLiteral("WORKINDAY='%1', LASTWORKINDAY='%2', WORKINWEEK=%3, LASTWORKINWEEK='%2'")
                   .arg(QString::fromLatin1(c.workInDay), counted)
                   .arg(c.workInWeek));
    control->checkLimits();
    const bool locked = !c.reason.isEmpty();
    EXPECT_EQ(session.requests, locked ? QStringList{QStringLiteral("lock")} : QStringList{});
    EXPECT_EQ(counting(), !locked);
    EXPECT_EQ(desktop.lockShown, locked);
    if (locked) {
        EXPECT_EQ(desktop.lockNotice.reason, c.reason);
        // The limits give no countdown.
        EXPECT_EQ(desktop.lockNotice.secondsLeft, std::nullopt) << "nothing ends today";
    }
}

const DateTime kFriday = DateTime::fromCivil(2026, 3, 6, 15, 0);
const DateTime kMonday = DateTime::fromCivil(2026, 3, 9, 15, 0);
const DateTime kSaturday = DateTime::fromCivil(2026, 3, 7, 15, 0);
const DateTime kSunday = DateTime::fromCivil(2026, 3, 8, 15, 0);
const char* const kDaily = "EnableTotalTime=-1, TotalTime='02:00'";
const char* const kDailyWithBonus = "EnableTotalTime=-1, TotalTime='02:00', EnableBonus=-1, TimeForBonus='01:00'";
const char* const kBoth = "EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='01:00'";
const QString kDay = EndActions::kDailyTotalReason;
const QString kWeek = EndActions::kWeeklyTotalReason;

// "02:00" equals the limit, so it is not over; seconds are dropped, so "02:00:59" stays within
// too. The bonus adds one hour only on Saturday and Sunday, so 03:00 is within and 03:01 is over.
// 36000 seconds is exactly ten hours, and 144000 is exactly forty, which shows that a limit over
// 24 hours is read in full. A weekly limit that cannot be read counts as zero, so one second
// locks.
INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    ::testing::Values(
        LimitCase{"DailyReached", kFriday, kDaily, "02:00", 0, 0, {}},
        LimitCase{"DailyPassed", kFriday, kDaily, "02:01", 0, 0, kDay},
        LimitCase{"DailySecondsDoNotCount", kFriday, kDaily, "02:00:59", 0, 0, {}},
        LimitCase{"BonusNotOnFriday", kFriday, kDailyWithBonus, "02:01", 0, 0, kDay},
        LimitCase{"BonusOnSaturday", kSaturday, kDailyWithBonus, "03:00", 0, 0, {}},
        LimitCase{"BonusPassedOnSaturday", kSaturday, kDailyWithBonus, "03:01", 0, 0, kDay},
        LimitCase{"BonusOnSunday", kSunday, kDailyWithBonus, "02:30", 0, 0, {}},
        LimitCase{"BonusSwitchedOff", kSaturday,
                  "EnableTotalTime=-1, TotalTime='02:00', EnableBonus=0, TimeForBonus='01:00'", "02:01", 0, 0, kDay},
        LimitCase{"DailySwitchedOff", kFriday, "EnableTotalTime=0, TotalTime='02:00'", "05:00", 0, 0, {}},
        LimitCase{"WeeklyReached", kFriday, "EnableWeek=-1, TotalWeek='10:00'", "00:00", 36000, 0, {}},
        LimitCase{"WeeklyPassed", kFriday, "EnableWeek=-1, TotalWeek='10:00'", "00:00", 36001, 0, kWeek},
        LimitCase{"WeeklyOverADay", kFriday, "EnableWeek=-1, TotalWeek='40:00'", "00:00", 144000, 0, {}},
        LimitCase{"UnreadableWeeklyLimitIsZero", kFriday, "EnableWeek=-1, TotalWeek='ten'", "00:00", 1, 0, kWeek},
        // Sunday's counters on Monday: another day and another week
        LimitCase{"CountersOfAnotherDayDoNotCount", kMonday, kBoth, "05:00", 99999, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeStopTest, WeeklyPartDecidesCountingWhenBothLimitsAreOn)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='10:00'"));
    start();
    // The day is one minute over its limit, while the week, at 100 seconds, is far under.
    setTimeRow(
        QStringLiteral("WORKINDAY='02:01', LASTWORKINDAY='2026-03-02', WORKINWEEK=100, LASTWORKINWEEK='2026-03-02'"));
    control->checkLimits();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    // Locked by the day limit, yet counting goes on.
    EXPECT_TRUE(counting());
}

struct PassiveCase {
    const char* name;
    std::optional<bool> sessionInFront;  // logind's Active; nothing when it cannot tell
    const char* lastLoggedOn;  // the registry value or the newest log-in record
    bool stopped;
};

class ActiveUserTest : public TimeControlFixture, public ::testing::WithParamInterface<PassiveCase> {};

TEST_P(ActiveUserTest, OnlyTheAccountInFrontIsStopped)
{
    const PassiveCase& c = GetParam();
    // Every limit and the break are zero, so each check would stop the account and only the gates
    // decide.
    setPolicy(QStringLiteral(
        "ShowMess=0, Actions=0, SheldueTime=';90=1', EnableTotalTime=-1, TotalTime='00:00', "
        "EnableWeek=-1, TotalWeek='00:00', EnableBreak=-1, PeriodBreak='00:00:00', LongBreak='00:15:00'"));
    start();
    setTimeRow(
        QStringLiteral("WORKINDAY='05:00', LASTWORKINDAY='2026-03-02', WORKINWEEK=99999, LASTWORKINWEEK='2026-03-02'"));
    session.inFront = c.sessionInFront;
    accounts.setLastLoggedOn(QLatin1String(c.lastLoggedOn));
    clock.advanceSeconds(10);  // inside the break
    control->checkSchedule();
    control->checkLimits();
    control->checkBreak();
    EXPECT_EQ(!session.requests.isEmpty(), c.stopped);
    EXPECT_EQ(desktop.lockShown, c.stopped);
    EXPECT_EQ(counting(), !c.stopped);
    // A break start is logged only when the account is stopped.
    EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), c.stopped ? 1 : 0);
}

// Where logind answers, its answer decides; the last log-on decides only when it cannot tell.
INSTANTIATE_TEST_SUITE_P(Sessions, ActiveUserTest,
                         ::testing::Values(PassiveCase{"InFront", true, "kid", true},
                                           // logged on first, switched back to after another account's log-on
                                           PassiveCase{"InFrontThoughAnotherLoggedOnLast", true, "mum", true},
                                           PassiveCase{"SwitchedAwayThoughLoggedOnLast", false, "kid", false},
                                           PassiveCase{"UnknownFallsBackToTheLastLogOn", std::nullopt, "kid", true},
                                           PassiveCase{"UnknownAndAnotherLoggedOnLast", std::nullopt, "mum", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeStopTest, TimeSwitchOffStopsTheScheduleButNotTheLimits)
{
    // EnableTime=0 switches the schedule off, even with hour 9 forbidden and a message set.
    setPolicy(QStringLiteral("EnableTime=0, ShowMess=-1, SheldueTime=';90=1', EnableTotalTime=-1, TotalTime='01:00'"));
    start();
    setTimeRow(QStringLiteral("WORKINDAY='01:01', LASTWORKINDAY='2026-03-02'"));
    control->checkSchedule();
    EXPECT_FALSE(desktop.lockShown);
    control->checkLimits();
    // The one-hour daily limit still locks at 01:01.
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
}

}  // namespace
}  // namespace keldrin::test

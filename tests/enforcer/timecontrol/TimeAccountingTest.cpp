/*
 * Checks how the time control turns accounting ticks into the day, week and total counters of
 * kid's TIMELOGING row. Each test sets the policy and the fake clock, calls start(), then moves
 * the clock and calls accountingTick(), Reload(), checkSchedule() or runExitSequence() itself. It
 * reads the stored row back through the fixture's helpers. Parameterised suites repeat one
 * sequence over start days, wall-clock jumps and exit moments.
 */
#include "tests/enforcer/timecontrol/TimeControlFixture.h"

#include <QFile>

namespace keldrin::test {
namespace {

// Gives the accounting tests their own suite name; all set-up comes from TimeControlFixture.
class TimeAccountingTest : public TimeControlFixture {};

TEST_F(TimeAccountingTest, FirstTicksOfTheDayCountMinutesAndSeconds)
{
    start();  // Monday 09:00:00, fresh row
    tickAfter(60);
    EXPECT_EQ(workInDay(), QStringLiteral("00:01:00"));
    EXPECT_EQ(workInWeek(), 60);
    // LASTWORKINDAY holds the tick's day at midnight, not the moment of the tick.
    EXPECT_EQ(timeRowText(QStringLiteral("LASTWORKINDAY")), QStringLiteral("02.03.2026 00:00:00"));

    tickAfter(60);
    EXPECT_EQ(workInDay(), QStringLiteral("00:02:00"));
    EXPECT_EQ(workInWeek(), 120);
    EXPECT_EQ(timeRowText(QStringLiteral("DATETIME")), QStringLiteral("02.03.2026 09:02:00"));

    const QStringList& lines = serv->diagnostics().lines();
    ASSERT_GE(lines.size(), 2);
    // After the second tick, the last diagnostic line still shows 00:01:00, the day's counter
    // before that tick added its minute.
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral("  - Update hour in days")));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("  - timee= 00:01:00")));
}

// One start moment, with the week counter and the two totals expected after three one-minute ticks
// from a fresh row.
struct ThreeTicksCase {
    const char* name;
    DateTime loadedAt;
    qint64 workInWeek;
    qint64 totalTime;
    qint64 totalMonthTime;
};

class ThreeTicksTest : public TimeAccountingTest, public ::testing::WithParamInterface<ThreeTicksCase> {};

TEST_P(ThreeTicksTest, CountersAfterThreeTicksFromAFreshRow)
{
    const ThreeTicksCase& c = GetParam();
    clock.setNow(c.loadedAt);
    start();
    for (int i = 0; i < 3; ++i)
        tickAfter(60);
    EXPECT_EQ(workInDay(), QStringLiteral("00:03:00"));
    EXPECT_EQ(workInWeek(), c.workInWeek);
    EXPECT_EQ(timeRow(QStringLiteral("TOTALTIME")).asInt(), c.totalTime);
    EXPECT_EQ(timeRow(QStringLiteral("TOTALMONTHTIME")).asInt(), c.totalMonthTime);
}

// The name lambda makes each instance's test name end in its case name, such as
// Days/ThreeTicksTest.CountersAfterThreeTicksFromAFreshRow/Monday.
INSTANTIATE_TEST_SUITE_P(Days, ThreeTicksTest,
                         ::testing::Values(
                             // 60 + 120 + 180
                             ThreeTicksCase{"Monday", DateTime::fromCivil(2026, 3, 2, 9, 0), 180, 360, 360},
                             // a Sunday counts like any other day of the week
                             ThreeTicksCase{"Sunday", DateTime::fromCivil(2026, 3, 8, 9, 0), 180, 360, 360},
                             // the month total restarts from the week counter at every tick of the 1st
                             ThreeTicksCase{"FirstOfTheMonth", DateTime::fromCivil(2026, 4, 1, 9, 0), 180, 360, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

// The 30 s before Reload() are not counted. The 45 s tick then adds 45 to the week (60 + 45 =
// 105), but a whole minute to the day, which reads 00:02:00.
TEST_F(TimeAccountingTest, ShortTickAfterReloadAddsOneMinuteToTheDayAndItsSecondsToTheWeek)
{
    start();
    tickAfter(60);
    clock.advanceSeconds(30);
    serv->Reload();  // restarts the tick clock
    tickAfter(45);
    EXPECT_EQ(workInDay(), QStringLiteral("00:02:00"));
    EXPECT_EQ(workInWeek(), 105);
}

TEST_F(TimeAccountingTest, ResetBreakTimesPutsTheBreakOnePeriodAhead)
{
    setPolicy(QStringLiteral("PeriodBreak='01:00:00', LongBreak='00:15:00'"));
    clock.setNow(DateTime::fromCivil(2026, 3, 2, 10, 0));
    start();  // EnableTime is on: the load resets the break times
    // Loading at 10:00 with a one-hour period puts BREAKSTART at 11:00, and BREAKEND 15 minutes of
    // LongBreak later at 11:15.
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKSTART")), QStringLiteral("02.03.2026 11:00:00"));
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKEND")), QStringLiteral("02.03.2026 11:15:00"));
    EXPECT_EQ(timeRow(QStringLiteral("LASTBREAK")).asFloat(), 0.0);
    EXPECT_EQ(timeRow(QStringLiteral("BONUS")).asText(), QStringLiteral("TEST"));
}

// With the row deleted, ResetBreakTimes() inserts a new one with zero counters. The break runs
// from the default 09:00 start plus the 30-minute period (09:30) to 5 minutes later (09:35).
TEST_F(TimeAccountingTest, ResetBreakTimesCreatesAMissingRow)
{
    setPolicy(QStringLiteral("PeriodBreak='00:30:00', LongBreak='00:05:00'"));
    start();
    dir.runSql(logPath(), QStringLiteral("DELETE FROM TIMELOGING"));
    control->accounting().ResetBreakTimes();
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKSTART")), QStringLiteral("02.03.2026 09:30:00"));
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKEND")), QStringLiteral("02.03.2026 09:35:00"));
    EXPECT_EQ(workInWeek(), 0);
    EXPECT_EQ(timeRow(QStringLiteral("WORKINDAY")).asFloat(), 0.0);
}

// Across midnight only the 30 s after it are counted, and the week goes from 60 to 90. TOTALTIME
// grows by the week counter at each tick, as in the other tests, so it reaches 60 + 90.
TEST_F(TimeAccountingTest, TickAcrossMidnightCountsThePartAfterMidnightOnTheNewDay)
{
    clock.setNow(DateTime::fromCivil(2026, 3, 2, 23, 58, 30));
    start();
    tickAfter(60);  // 23:59:30
    EXPECT_EQ(workInDay(), QStringLiteral("00:01:00"));
    EXPECT_EQ(workInWeek(), 60);

    tickAfter(60);  // Tuesday 00:00:30: the day's counter restarts from 30 s, the week's goes on
    EXPECT_EQ(workInDay(), QStringLiteral("00:00:30"));
    EXPECT_EQ(workInWeek(), 90);
    EXPECT_EQ(timeRowText(QStringLiteral("LASTWORKINDAY")), QStringLiteral("03.03.2026 00:00:00"));
    EXPECT_EQ(timeRow(QStringLiteral("TOTALTIME")).asInt(), 60 + 90);

    tickAfter(60);  // 00:01:30
    EXPECT_EQ(workInDay(), QStringLiteral("00:01:30"));
    EXPECT_EQ(workInWeek(), 150);
}

// Each setNow() jumps the wall clock to a new day, and tickAfter() then adds its minute. Every
// tick adds 60 s however far the wall clock moved. Only reaching the Monday restarts the week, and
// three days without work in the same week do not.
TEST_F(TimeAccountingTest, WeekCounterRunsFromMondayToSunday)
{
    clock.setNow(DateTime::fromCivil(2026, 3, 7, 10, 0));  // Saturday
    start();
    tickAfter(60);
    clock.setNow(DateTime::fromCivil(2026, 3, 8, 23, 58));  // Sunday: the same week
    tickAfter(60);
    EXPECT_EQ(workInWeek(), 120);
    clock.setNow(DateTime::fromCivil(2026, 3, 9, 0, 2));  // Monday: a new week
    tickAfter(60);
    EXPECT_EQ(workInWeek(), 60);
    clock.setNow(DateTime::fromCivil(2026, 3, 12, 15, 0));  // Thursday, three days without work
    tickAfter(60);
    EXPECT_EQ(workInWeek(), 120);
}

TEST_F(TimeAccountingTest, TickThatComesEarlyStillCountsItsWholeMinute)
{
    start();
    // The tick comes 200 ms short of a minute, yet it counts 60 s, and ElapsedSeconds() reports
    // 60.
    clock.advanceMs(59'800);
    control->accountingTick();
    EXPECT_EQ(workInWeek(), 60);
    EXPECT_EQ(control->accounting().ElapsedSeconds(), 60);
    EXPECT_EQ(serv->timers().accountingTimer.timerType(), Qt::PreciseTimer);
}

struct ClockChangeCase {
    const char* name;
    int secondsBetweenTicks;  // real time passing (monotonic and wall)
    qint64 wallJumpSeconds;  // the user moves the wall clock by this much
    const char* workInDay;
    qint64 workInWeek;
};

class ClockChangeTest : public TimeAccountingTest, public ::testing::WithParamInterface<ClockChangeCase> {};

// Whatever the wall clock jumped, the expected counters follow the time that really passed.
// TOTALTIME is the first tick's 60 plus the week counter after the second.
TEST_P(ClockChangeTest, SecondTickCountsTheTimeThatPassedWhateverTheWallClockSays)
{
    const ClockChangeCase& c = GetParam();
    start();
    tickAfter(60);  // 09:01, 60 s this week
    clock.advanceSeconds(c.secondsBetweenTicks);
    clock.setNow(clock.now().addSeconds(c.wallJumpSeconds));
    control->accountingTick();
    EXPECT_EQ(workInDay(), QString::fromLatin1(c.workInDay)) << c.name;
    EXPECT_EQ(workInWeek(), c.workInWeek) << c.name;
    EXPECT_EQ(timeRow(QStringLiteral("TOTALTIME")).asInt(), 60 + c.workInWeek) << c.name;
}

// BackThreeHoursJustAfterATick adds 1 s to the week (61) but a whole minute to the day.
// ForwardOneDay restarts the day's counter at 00:01:00 while the week still gains its 60 s. In
// StoppedProcess all 600 s count: the week reaches 660 and the day 00:11:00.
INSTANTIATE_TEST_SUITE_P(
    Jumps, ClockChangeTest,
    ::testing::Values(ClockChangeCase{"NoChange", 60, 0, "00:02:00", 120},
                      ClockChangeCase{"ForwardThreeHours", 60, 3 * 3600, "00:02:00", 120},
                      ClockChangeCase{"BackThreeHours", 60, -3 * 3600, "00:02:00", 120},
                      ClockChangeCase{"BackThreeHoursJustAfterATick", 1, -3 * 3600, "00:02:00", 61},
                      // a new wall day restarts the day's counter from one tick at most
                      ClockChangeCase{"ForwardOneDay", 60, 24 * 3600, "00:01:00", 120},
                      // the enforcer was stopped (SIGSTOP) for nine minutes: they count, for the day too
                      ClockChangeCase{"StoppedProcess", 600, 0, "00:11:00", 660}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    DateTime lastTick;
    int secondsToExit;
    const char* workInDay;
    qint64 workInWeek;
};

class ExitAccountingTest : public TimeAccountingTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitAccountingTest, ExitCountsTheLastStretch)
{
    const ExitCase& c = GetParam();
    // Starting 60 s before lastTick makes the single tick land exactly on the case's lastTick.
    clock.setNow(c.lastTick.addSeconds(-60));
    start();
    tickAfter(60);
    const DateTime lastTick = control->accounting().LastTickTime();
    clock.advanceSeconds(c.secondsToExit);
    serv->runExitSequence();
    EXPECT_EQ(workInDay(), QString::fromLatin1(c.workInDay));
    EXPECT_EQ(workInWeek(), c.workInWeek);
    // Exit adds the last stretch to the counters but leaves LastTickTime() where the tick put it.
    EXPECT_EQ(control->accounting().LastTickTime(), lastTick);
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), 1);
}

// Exit counts exact seconds, so HalfAMinute gives 60 + 30 = 90 and a day of 00:01:30.
// AfterMidnight stops at 00:00:20, so the day counts only those 20 s, and the week gains only them
// too (60 + 20 = 80).
INSTANTIATE_TEST_SUITE_P(
    Stretches, ExitAccountingTest,
    ::testing::Values(ExitCase{"HalfAMinute", DateTime::fromCivil(2026, 3, 2, 9, 1), 30, "00:01:30", 90},
                      // the enforcer was stopped for the hour before it was ended
                      ExitCase{"LongAfterTheLastTick", DateTime::fromCivil(2026, 3, 2, 9, 1), 3600, "01:01:00", 3660},
                      // 23:59:50 to 00:00:20: the 20 s of the new day start its counter
                      ExitCase{"AfterMidnight", DateTime::fromCivil(2026, 3, 2, 23, 59, 50), 30, "00:00:20", 80}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeAccountingTest, TimeWhileCountingIsSwitchedOffIsNotCounted)
{
    setPolicy(QStringLiteral("ShowMess=-1, SheldueTime=';140=1'"));
    clock.setNow(DateTime::fromCivil(2026, 3, 2, 14, 58));
    start();
    // At 14:58, checkSchedule() finds the hour forbidden and stops the accounting timer;
    // counting() reads that timer.
    control->checkSchedule();  // a forbidden hour: counting off
    ASSERT_FALSE(counting());
    // The 130 s cross into 15:00:10, where the next checkSchedule() restarts counting. The
    // following tick then adds only its own 60 s.
    clock.advanceSeconds(130);  // 15:00:10
    control->checkSchedule();
    ASSERT_TRUE(counting());
    tickAfter(60);
    EXPECT_EQ(workInWeek(), 60) << "the two minutes held off are not work";
}

TEST_F(TimeAccountingTest, ExitWhileNothingIsCountedAddsNothing)
{
    start();
    tickAfter(60);
    // StartPause takes 300000 ms (five minutes) and a password, and it stops counting until the
    // pause ends.
    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret")));
    clock.advanceSeconds(30);
    serv->runExitSequence();
    EXPECT_EQ(workInWeek(), 60) << "a pause is not work";
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), 1);
}

// Without a profile the enforcer stays idle, and an exit with nothing loaded shows no error.
TEST_F(TimeAccountingTest, ExitWithoutLoadCountsNothing)
{
    QFile::remove(profile);
    start();  // idle: no profile
    serv->runExitSequence();
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(TimeAccountingTest, TicksTheLogRefusesAreCountedInMemoryAndWrittenLater)
{
    start();
    tickAfter(60);
    // Renaming the table makes the next two ticks fail to write, while the counters keep growing
    // in memory.
    dir.runSql(logPath(), QStringLiteral("ALTER TABLE TIMELOGING RENAME TO TIMELOGING_GONE"));
    tickAfter(60);
    tickAfter(60);
    EXPECT_EQ(shownErrors.size(), 1) << "reported once while the log fails";
    dir.runSql(logPath(), QStringLiteral("ALTER TABLE TIMELOGING_GONE RENAME TO TIMELOGING"));
    // Once the table is back, the fourth tick writes all four minutes at once: 00:04:00 and 240 s.
    tickAfter(60);
    EXPECT_EQ(workInDay(), QStringLiteral("00:04:00"));
    EXPECT_EQ(workInWeek(), 240);
}

}  // namespace
}  // namespace keldrin::test

// The time rules the enforcer and the guard share.

#include "shared/UserPolicy.h"
#include "shared/timerules/GuardCounters.h"
#include "shared/timerules/TimeRules.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

namespace keldrin::timerules {
namespace {

const DateTime kFriday = DateTime::fromCivil(2026, 3, 6, 10, 0);
const DateTime kSaturday = DateTime::fromCivil(2026, 3, 7, 10, 0);

UserPolicy dailyPolicy(bool bonus)
{
    UserPolicy policy;
    policy.enableTotalTime = true;
    // With the seconds dropped, the limit is 120 whole minutes.
    policy.totalTime = DateTime::fromTime(2, 0, 59);  // seconds of the limit are dropped
    policy.enableBonus = bonus;
    policy.timeForBonus = DateTime::fromTime(1, 0);
    return policy;
}

// Time worked is counted in whole minutes. 7259 s is 120 minutes plus 59 s, which is not over 120.
// 7260 s is 121 minutes, which is over. On Saturday the hour of bonus raises the limit to 180
// minutes, so 7260 s passes and 10860 s (181 minutes) does not. The bonus does not apply on
// Friday.
TEST(TimeRules, TheDailyLimitCountsWholeMinutesAndTheWeekendBonus)
{
    const struct {
        const char* name;
        bool enabled;
        bool bonus;
        DateTime day;
        std::int64_t worked;
        bool exceeded;
    } cases[] = {
        {"AtTheLimit", true, false, kFriday, 2 * 3600 + 59, false},
        {"AMinuteOver", true, false, kFriday, 2 * 3600 + 60, true},
        {"BonusOnSaturday", true, true, kSaturday, 2 * 3600 + 60, false},
        {"BonusUsedUp", true, true, kSaturday, 3 * 3600 + 60, true},
        {"NoBonusOnFriday", true, true, kFriday, 2 * 3600 + 60, true},
        {"SwitchedOff", false, false, kFriday, 20 * 3600, false},
    };
    for (const auto& c : cases) {
        UserPolicy policy = dailyPolicy(c.bonus);
        // This overrides the enableTotalTime that dailyPolicy always sets, so the switched-off
        // case ignores 20 hours of work.
        policy.enableTotalTime = c.enabled;
        EXPECT_EQ(dayLimitExceeded(policy, c.worked, c.day), c.exceeded) << c.name;
    }
}

TEST(TimeRules, TheWeeklyLimitReadsHoursBeyondADay)
{
    UserPolicy policy;
    policy.enableWeek = true;
    policy.totalWeek = QStringLiteral("10:00");
    // "10:00" is read as hours and minutes, which is 36000 s. The limit counts as exceeded only
    // strictly above that.
    EXPECT_FALSE(weekLimitExceeded(policy, 36000));
    EXPECT_TRUE(weekLimitExceeded(policy, 36001));
    policy.totalWeek = QStringLiteral("40:30");
    // The hours field may go past 24: 40 h 30 min is 145800 s.
    EXPECT_EQ(weeklyLimitSeconds(policy), 40 * 3600 + 30 * 60);
    policy.totalWeek = QStringLiteral("garbage");  // unreadable: 0, used up at once
    EXPECT_TRUE(weekLimitExceeded(policy, 1));
    policy.enableWeek = false;
    EXPECT_FALSE(weekLimitExceeded(policy, 1'000'000));
}

TEST(TimeRules, TheScheduleForbidsTheHourOfTheWeekItNames)
{
    UserPolicy policy;
    policy.enableTime = true;
    // Each key is an hour followed by a one-digit weekday, with Monday as 0. So 140 is Monday
    // 14:00, 236 is Sunday 23:00, 92 is Wednesday 9:00 and 00 is Monday 0:00. The value 0 allows
    // the hour, any other value forbids it, and hours not listed stay allowed. The empty first
    // entry matches no moment here.
    const QStringList schedule{QString(), QStringLiteral("140=1"), QStringLiteral("236=0"), QStringLiteral("92=x"),
                               QStringLiteral("00=1")};
    const struct {
        const char* name;
        DateTime moment;
        bool forbidden;
    } cases[] = {
        {"Monday14", DateTime::fromCivil(2026, 3, 2, 14, 30), true},
        {"Monday15", DateTime::fromCivil(2026, 3, 2, 15, 0), false},
        {"SundayAllowedByZero", DateTime::fromCivil(2026, 3, 8, 23, 10), false},
        {"AnyOtherValueForbids", DateTime::fromCivil(2026, 3, 4, 9, 0), true},
        {"MondayMidnight", DateTime::fromCivil(2026, 3, 2, 0, 5), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scheduleForbids(policy, schedule, c.moment), c.forbidden) << c.name;
    // With the schedule switched off, even a listed forbidden hour is allowed.
    policy.enableTime = false;
    EXPECT_FALSE(scheduleForbids(policy, schedule, DateTime::fromCivil(2026, 3, 2, 14, 30)));
}

TEST(TimeRules, WeeksStartOnMonday)
{
    // Sunday night still belongs to the week that began the Monday before. A moment at Monday
    // midnight starts its own week. Sunday 1 March goes back across the month to 23 February.
    EXPECT_EQ(weekStartOf(DateTime::fromCivil(2026, 3, 8, 23, 59)), DateTime::fromCivil(2026, 3, 2));
    EXPECT_EQ(weekStartOf(DateTime::fromCivil(2026, 3, 2, 0, 0)), DateTime::fromCivil(2026, 3, 2));
    EXPECT_EQ(weekStartOf(DateTime::fromCivil(2026, 3, 1, 12, 0)), DateTime::fromCivil(2026, 2, 23));
}

// The arguments are the last wall time, the last monotonic reading (0 here), the current wall
// time, the current monotonic reading and the bound. The monotonic difference decides the count,
// so a wall clock moved an hour ahead adds only 1000 ms. A 600000 ms stall is cut to the 5000 ms
// bound, and a backwards step counts 0. Across midnight, from 23:59:58 to 00:00:02, only the 2000
// ms after midnight count.
TEST(TimeRules, AStretchCountsTheMonotonicTimeWithinItsBound)
{
    const DateTime at = DateTime::fromCivil(2026, 3, 2, 10, 0);
    const DateTime beforeMidnight = DateTime::fromCivil(2026, 3, 2, 23, 59, 58);
    const struct {
        const char* name;
        DateTime lastWall;
        DateTime nowWall;
        std::int64_t monotonicMs;
        std::int64_t counted;
    } cases[] = {
        {"Normal", at, at.addSeconds(2), 2000, 2000},
        {"WallClockSetAnHourAhead", at, at.addSeconds(3600), 1000, 1000},
        {"StalledLongerThanTheBound", at, at.addSeconds(600), 600000, 5000},
        {"MonotonicBackwards", at, at, -1000, 0},
        {"OnlyThePartAfterMidnight", beforeMidnight, DateTime::fromCivil(2026, 3, 3, 0, 0, 2), 4000, 2000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countableElapsedMs(c.lastWall, 0, c.nowWall, c.monotonicMs, 5000), c.counted) << c.name;
    // Without a bound argument, the whole 600000 ms stretch is counted.
    EXPECT_EQ(countableElapsedMs(at, 0, at.addSeconds(600), 600000), 600000) << "without a bound a stopped stretch counts";
}

// The actions text is trimmed (" 3 " is accepted). 5, an empty text and -1 give no action.
TEST(TimeRules, TheEndActionIsOneOfTheFive)
{
    const struct {
        const char* actions;
        std::optional<EndAction> action;
    } cases[] = {
        {"0", EndAction::LogOff}, {"1", EndAction::Restart}, {" 3 ", EndAction::Suspend}, {"4", EndAction::Lock},
        {"5", std::nullopt},      {"", std::nullopt},        {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        UserPolicy policy;
        policy.actions = QString::fromLatin1(c.actions);
        EXPECT_EQ(endActionOf(policy), c.action) << c.actions;
    }
}

TEST(GuardCounters, TheTextFormReadsBackAndRefusesWhatIsMalformed)
{
    // The fields are the day, the seconds worked that day, the week's Monday and the seconds used
    // that week.
    const GuardCounters counters{DateTime::fromCivil(2026, 3, 4), 3600, DateTime::fromCivil(2026, 3, 2), 7260};
    const QByteArray text = guardCountersToText(counters);
    // The text form is four key=value lines in a fixed order, with ISO dates.
    EXPECT_EQ(text, "day=2026-03-04\nday_seconds=3600\nweek=2026-03-02\nweek_seconds=7260\n");
    EXPECT_EQ(guardCountersFromText(text), counters);
    // Each malformed text is refused as a whole: one with a missing week_seconds line, one with
    // month 13, and one with negative seconds.
    for (const QByteArray& bad : {QByteArray("day=2026-03-04\nday_seconds=3600\nweek=2026-03-02\n"),
                                  QByteArray("day=2026-13-04\nday_seconds=1\nweek=2026-03-02\nweek_seconds=1\n"),
                                  QByteArray("day=2026-03-04\nday_seconds=-5\nweek=2026-03-02\nweek_seconds=1\n")})
        EXPECT_EQ(guardCountersFromText(bad), std::nullopt) << bad.toStdString();

    // Another day's and another week's counters count nothing now.
    EXPECT_EQ(counters.workedOn(DateTime::fromCivil(2026, 3, 4, 18, 0)), 3600);
    // The day's seconds count only on that calendar day. One minute past the next midnight they
    // are 0.
    EXPECT_EQ(counters.workedOn(DateTime::fromCivil(2026, 3, 5, 0, 1)), 0);
    // Sunday 8 March is still in the week of 2 March. Monday 9 March starts a new week, where
    // nothing has been used yet.
    EXPECT_EQ(counters.usedInWeekOf(DateTime::fromCivil(2026, 3, 8, 23, 0)), 7260);
    EXPECT_EQ(counters.usedInWeekOf(DateTime::fromCivil(2026, 3, 9, 0, 0)), 0);

    QTemporaryDir dir;
    // A missing file gives no counters rather than an error.
    EXPECT_EQ(readGuardCounters(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    QFile file(dir.filePath(QStringLiteral("1001")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    // Counters written as text to a file read back unchanged.
    EXPECT_EQ(readGuardCounters(file.fileName()), counters);
}

}  // namespace
}  // namespace keldrin::timerules

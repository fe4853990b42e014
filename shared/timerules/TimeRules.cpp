/*
 * Turns a policy's time settings into limits in seconds and checks supplied counters against them;
 * nothing is kept between calls. weekStartOf gives the Monday midnight that weekly counters are
 * keyed by. countableElapsedMs turns two clock readings into the increment to add. endActionOf
 * maps the Actions text to EndAction.
 */
#include "shared/timerules/TimeRules.h"

#include "shared/TextHelpers.h"
#include "shared/TimeText.h"
#include "shared/timerules/WeeklySchedule.h"
#include "shared/UserPolicy.h"

#include <algorithm>

namespace keldrin::timerules {

int hoursAndMinutes(const DateTime& duration)
{
    // Drops the seconds: 1:30:45 is 5445 seconds of the day, 5445 / 60 = 90, and 90 * 60 = 5400.
    return duration.secondsOfDay() / 60 * 60;
}

std::int64_t wholeMinutes(std::int64_t seconds)
{
    return seconds / 60 * 60;
}

int dailyLimitSeconds(const UserPolicy& policy, const DateTime& now)
{
    int limit = hoursAndMinutes(policy.totalTime);
    // Days 6 and 7 are Saturday and Sunday; weekStartOf counts Monday as day 1. Example: 2:00 plus
    // a 0:30 bonus on a Saturday gives 7200 + 1800 = 9000.
    const bool weekend = now.dayOfWeek() >= 6;
    if (weekend && policy.enableBonus)
        limit += hoursAndMinutes(policy.timeForBonus);
    return limit;
}

int weeklyLimitSeconds(const UserPolicy& policy)
{
    return TimeTextToSeconds(policy.totalWeek);
}

bool dayLimitExceeded(const UserPolicy& policy, std::int64_t workedTodaySeconds, const DateTime& now)
{
    // With a limit of 3600, 3659 seconds worked rounds down to 3600 and is not over the limit;
    // 3660 seconds is.
    return policy.enableTotalTime && wholeMinutes(workedTodaySeconds) > dailyLimitSeconds(policy, now);
}

bool weekLimitExceeded(const UserPolicy& policy, std::int64_t usedThisWeekSeconds)
{
    return policy.enableWeek && usedThisWeekSeconds > weeklyLimitSeconds(policy);
}

bool scheduleForbids(const UserPolicy& policy, const QStringList& schedule, const DateTime& now)
{
    return policy.enableTime && WeeklySchedule(schedule).isForbiddenAt(now);
}

DateTime weekStartOf(const DateTime& moment)
{
    const DateTime day = moment.datePart();
    // A Wednesday (day 3) steps back 2 * 86400 seconds to Monday midnight.
    return day.addSeconds(-86400LL * (day.dayOfWeek() - 1));
}

std::int64_t countableElapsedMs(const DateTime& lastWall, std::int64_t lastMonotonicMs, const DateTime& nowWall,
                                std::int64_t nowMonotonicMs, std::optional<std::int64_t> boundMs)
{
    // A monotonic clock that reads less than before counts as no time passed.
    std::int64_t elapsed = std::max<std::int64_t>(nowMonotonicMs - lastMonotonicMs, 0);
    if (boundMs)
        elapsed = std::min(elapsed, *boundMs);
    if (nowWall.datePart() != lastWall.datePart())
        elapsed = std::min(elapsed, nowWall.timePart().totalMilliseconds());
    return elapsed;
}

std::optional<EndAction> endActionOf(const UserPolicy& policy)
{
    const std::optional<int> index = parseDecimalDigits(policy.actions.trimmed());
    // Any index above Lock (4) is not an action.
    if (!index || *index > static_cast<int>(EndAction::Lock))
        return std::nullopt;
    return static_cast<EndAction>(*index);
}

}  // namespace keldrin::timerules

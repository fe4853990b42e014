#pragma once

#include "platform/DateTime.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace keldrin {
struct UserPolicy;
}

namespace keldrin::timerules {

// The time rules of a policy, as both the enforcer and the guard apply them.
// Pure functions of the policy, the counters and the moment; counters and
// limits are in seconds.

// Whole hours and minutes of a duration (its time of day), in seconds.
int hoursAndMinutes(const DateTime& duration);
// Whole minutes of a count of seconds, in seconds.
std::int64_t wholeMinutes(std::int64_t seconds);

// The daily limit on the day of `now`: TotalTime as hours:minutes, plus
// TimeForBonus the same way on Saturday and Sunday when EnableBonus is on.
int dailyLimitSeconds(const UserPolicy& policy, const DateTime& now);
// The weekly limit: the TotalWeek text hours:minutes (hours may exceed 24; an
// unreadable text is 0).
int weeklyLimitSeconds(const UserPolicy& policy);

// Whether the day's total is used up: EnableTotalTime is on and the whole
// minutes worked today are more than the daily limit.
bool dayLimitExceeded(const UserPolicy& policy, std::int64_t workedTodaySeconds, const DateTime& now);
// Whether the week's total is used up: EnableWeek is on and the seconds used
// this week are more than the weekly limit.
bool weekLimitExceeded(const UserPolicy& policy, std::int64_t usedThisWeekSeconds);

// Whether the schedule forbids working now: EnableTime is on and the items of
// `schedule` (see WeeklySchedule) forbid the hour of `now`.
bool scheduleForbids(const UserPolicy& policy, const QStringList& schedule, const DateTime& now);

// Midnight of the Monday of the week of `moment` (weeks run Monday to Sunday).
DateTime weekStartOf(const DateTime& moment);

// What a stretch of work adds to the counters, in milliseconds: the time
// elapsed on the monotonic clock since the last count (which a changed wall
// clock or a suspended machine does not move), not below 0 and, when a bound
// is given, not above it; when the wall-clock day changed since the last
// count, only the part after midnight (at most the time of day now), so a new
// day's counters start from what was worked on that day.
std::int64_t countableElapsedMs(const DateTime& lastWall, std::int64_t lastMonotonicMs, const DateTime& nowWall,
                                std::int64_t nowMonotonicMs, std::optional<std::int64_t> boundMs = std::nullopt);

// The end actions a policy can choose (Actions, counted from 0).
enum class EndAction {
    LogOff = 0,
    Restart = 1,
    ShutDown = 2,
    Suspend = 3,
    Lock = 4,
};
// The policy's chosen end action; nullopt when Actions is not one of them.
std::optional<EndAction> endActionOf(const UserPolicy& policy);

}  // namespace keldrin::timerules

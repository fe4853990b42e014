/*
 * Keeps the set of forbidden hour keys of a weekly schedule, answers whether a moment is in one of
 * them, and finds how far away the next change between allowed and forbidden is. Both distance
 * queries share secondsUntil, which steps through the hour starts of one week.
 */
#include "shared/timerules/WeeklySchedule.h"

#include "shared/ScheduleFormat.h"
#include "shared/TextHelpers.h"

namespace keldrin::timerules {

namespace {

constexpr int kHoursOfAWeek = 7 * 24;

}  // namespace

WeeklySchedule::WeeklySchedule(const QStringList& items)
{
    const QString equals = QStringLiteral("=");
    for (const QString& item : items) {
        // Only a value of exactly "0" leaves a key allowed; the set collapses duplicates, so one
        // non-"0" item forbids its key.
        if (TextAfter(equals, item) != QLatin1String("0"))
            forbidden_.insert(TextBefore(equals, item));
    }
}

bool WeeklySchedule::isForbiddenAt(const DateTime& moment) const
{
    return forbidden_.contains(scheduleKeyAt(moment));
}

std::optional<std::int64_t> WeeklySchedule::secondsUntil(const DateTime& now, bool forbidden) const
{
    // The hour of `now` is already in the wanted state, so no waiting is needed.
    if (isForbiddenAt(now) == forbidden)
        return 0;
    const DateTime hourStart = now.datePart().addSeconds(now.hour() * 3600LL);
    // 168 steps reach the same hour of the next week, so every hour of the week is tried once; if
    // none is in the wanted state, the result is nullopt.
    for (int hours = 1; hours <= kHoursOfAWeek; ++hours) {
        const DateTime next = hourStart.addSeconds(hours * 3600LL);
        if (isForbiddenAt(next) == forbidden)
            return (next.totalMilliseconds() - now.totalMilliseconds() + 999) / 1000;
    }
    return std::nullopt;
}

std::optional<std::int64_t> WeeklySchedule::secondsUntilAllowed(const DateTime& now) const
{
    return secondsUntil(now, false);
}

std::optional<std::int64_t> WeeklySchedule::secondsUntilForbidden(const DateTime& now) const
{
    return secondsUntil(now, true);
}

}  // namespace keldrin::timerules

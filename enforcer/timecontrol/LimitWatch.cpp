#include "enforcer/timecontrol/LimitWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/TimeLog.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/TimeText.h"

namespace keldrin::enforcer {

namespace {

// Whole hours and minutes of a duration, in seconds.
int hoursAndMinutes(const DateTime& duration)
{
    return duration.secondsOfDay() / 60 * 60;
}

}  // namespace

LimitWatch::LimitWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void LimitWatch::enforce(StopSource source, const QString& reason, bool exceeded)
{
    accounting_.switchCounting(!exceeded);
    if (exceeded)
        endActions_.PerformEndAction(EndActions::kLockSession, StopReason{reason, std::nullopt});
    endActions_.setStopHolds(source, exceeded);
}

int LimitWatch::dailyLimitSeconds(const UserPolicy& policy, const DateTime& now)
{
    int limit = hoursAndMinutes(policy.totalTime);
    if (now.dayOfWeek() >= 6 && policy.enableBonus)
        limit += hoursAndMinutes(policy.timeForBonus);
    return limit;
}

void LimitWatch::checkLimits()
{
    const UserPolicy& policy = context_.core.policy.user;
    if (!policy.enableTotalTime)
        endActions_.setStopHolds(StopSource::DailyTotal, false);
    if (!policy.enableWeek)
        endActions_.setStopHolds(StopSource::WeeklyTotal, false);
    const bool active = (policy.enableTotalTime || policy.enableWeek) && context_.core.user.isActive();

    if (policy.enableTotalTime && active) {
        const std::optional<DateTime> workInDay = context_.timeLog.workInDayToday();
        const int workedToday = workInDay ? hoursAndMinutes(*workInDay) : 0;
        enforce(StopSource::DailyTotal, EndActions::kDailyTotalReason,
                workedToday > dailyLimitSeconds(policy, context_.core.clock.now()));
    }

    if (policy.enableWeek && active) {
        const qint64 usedThisWeek = context_.timeLog.workInWeekThisWeek().value_or(0);
        enforce(StopSource::WeeklyTotal, EndActions::kWeeklyTotalReason,
                usedThisWeek > TimeTextToSeconds(policy.totalWeek));
    }
}

}  // namespace keldrin::enforcer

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

void LimitWatch::enforce(bool exceeded)
{
    accounting_.switchCounting(!exceeded);
    if (exceeded)
        endActions_.PerformEndAction(EndActions::kLockSession);
}

void LimitWatch::checkLimits()
{
    const UserPolicy& policy = context_.core.policy.user;
    const bool active = (policy.enableTotalTime || policy.enableWeek) && context_.core.user.isActive();

    if (policy.enableTotalTime && active) {
        const std::optional<DateTime> workInDay = context_.timeLog.workInDayToday();
        const int workedToday = workInDay ? hoursAndMinutes(*workInDay) : 0;
        int limit = hoursAndMinutes(policy.totalTime);
        const bool weekend = context_.core.clock.now().dayOfWeek() >= 6;
        if (weekend && policy.enableBonus)
            limit += hoursAndMinutes(policy.timeForBonus);
        enforce(workedToday > limit);
    }

    if (policy.enableWeek && active) {
        const qint64 usedThisWeek = context_.timeLog.workInWeekThisWeek().value_or(0);
        enforce(usedThisWeek > TimeTextToSeconds(policy.totalWeek));
    }
}

}  // namespace keldrin::enforcer

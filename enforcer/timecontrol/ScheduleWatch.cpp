/*
 * Applies the weekly schedule on each check: it parses the policy's schedule, tests the current
 * wall-clock time, and on a forbidden time performs the policy's stop action with a countdown to
 * the next allowed time. The result sets the Schedule stop hold and the shared counting switch.
 */
#include "enforcer/timecontrol/ScheduleWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Policy.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/timerules/WeeklySchedule.h"

namespace keldrin::enforcer {

ScheduleWatch::ScheduleWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void ScheduleWatch::checkSchedule()
{
    const Policy& policy = context_.core.policy;
    // A disabled or empty schedule only releases the hold; counting is left as it is.
    if (!policy.user.enableTime || policy.schedule.isEmpty()) {
        endActions_.setStopHolds(StopSource::Schedule, false);
        return;
    }
    // An inactive user leaves both the hold and counting unchanged.
    if (!context_.core.user.isActive())
        return;

    const timerules::WeeklySchedule schedule(policy.schedule);
    const DateTime now = context_.core.clock.now();
    const bool forbidden = schedule.isForbiddenAt(now);
    if (forbidden) {
        // No allowed time ahead yields no value, so the lock window shows no countdown; the
        // seconds are narrowed to int.
        const std::optional<std::int64_t> left = schedule.secondsUntilAllowed(now);
        endActions_.PerformEndAction(
            EndActions::stopActionOf(policy),
            StopReason{EndActions::kScheduleReason, left ? std::optional<int>(static_cast<int>(*left)) : std::nullopt});
    }
    endActions_.setStopHolds(StopSource::Schedule, forbidden);
    accounting_.switchCounting(!forbidden);
}

}  // namespace keldrin::enforcer

#include "enforcer/timecontrol/ScheduleWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Policy.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/timerules/TimeRules.h"

namespace keldrin::enforcer {

ScheduleWatch::ScheduleWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void ScheduleWatch::checkSchedule()
{
    const Policy& policy = context_.core.policy;
    if (!policy.user.enableTime || !context_.core.user.isActive() || policy.schedule.isEmpty())
        return;

    // Each item that forbids the hour carries out the action, as the schedule's items are read.
    const int forbidding = timerules::forbiddingItems(policy.schedule, context_.core.clock.now());
    for (int item = 0; item < forbidding; ++item)
        endActions_.PerformEndAction(EndActions::stopActionOf(policy));
    accounting_.switchCounting(forbidding == 0);
}

}  // namespace keldrin::enforcer

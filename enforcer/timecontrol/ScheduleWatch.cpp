#include "enforcer/timecontrol/ScheduleWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Policy.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/ScheduleFormat.h"
#include "shared/TextHelpers.h"

namespace keldrin::enforcer {

ScheduleWatch::ScheduleWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void ScheduleWatch::checkSchedule()
{
    const Policy& policy = context_.core.policy;
    if (!policy.user.enableTime || !context_.core.user.isActive() || policy.schedule.isEmpty())
        return;

    const QString key = scheduleKeyAt(context_.core.clock.now());
    const QString equals = QStringLiteral("=");
    bool forbidden = false;
    for (const QString& item : policy.schedule) {
        if (TextBefore(equals, item) != key || TextAfter(equals, item) == QLatin1String("0"))
            continue;
        forbidden = true;
        endActions_.PerformEndAction(EndActions::stopActionOf(policy));
    }
    accounting_.switchCounting(!forbidden);
}

}  // namespace keldrin::enforcer

#include "enforcer/timecontrol/ScheduleWatch.h"

#include "enforcer/core/TKDN_SERV.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "platform/Clock.h"
#include "shared/ScheduleFormat.h"
#include "shared/TextHelpers.h"

namespace keldrin {

ScheduleWatch::ScheduleWatch(TKDN_SERV& serv, TimeAccounting& accounting, EndActions& endActions)
    : serv_(serv), accounting_(accounting), endActions_(endActions)
{
}

void ScheduleWatch::TimeWatchTimer()
{
    const PolicyStore& policy = serv_.policy();
    if (!policy.policy(QStringLiteral("EnableTime")).asBool())
        return;
    if (!serv_.IsActiveUser())
        return;
    const QStringList& schedule = serv_.ScheduleList();
    if (schedule.isEmpty())
        return;

    const QString key = scheduleKeyAt(serv_.environment().clock.now());
    const QString equals = QStringLiteral("=");
    bool forbidden = false;
    for (const QString& item : schedule) {
        if (TextBefore(equals, item) != key || TextAfter(equals, item) == QLatin1String("0"))
            continue;
        forbidden = true;
        endActions_.PerformEndAction(EndActions::stopActionOf(policy));
    }
    accounting_.switchCounting(!forbidden);
}

}  // namespace keldrin

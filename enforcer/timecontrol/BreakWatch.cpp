#include "enforcer/timecontrol/BreakWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Desktop.h"
#include "enforcer/core/EventLog.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/StartupSettings.h"
#include "enforcer/core/TimeLog.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

namespace {

// Whole seconds since day zero, truncated toward the past.
std::int64_t wholeSeconds(const DateTime& moment)
{
    const std::int64_t ms = moment.totalMilliseconds();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace

BreakWatch::BreakWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void BreakWatch::checkBreak()
{
    // Breaks off or a passive account: the time row is not even read.
    const Policy& policy = context_.core.policy;
    if (!policy.hasRow || !policy.user.enableTime || !policy.user.enableBreak || !context_.core.user.isActive())
        return;

    EventLog& events = context_.events;
    const TimeLog::BreakTimes times = context_.timeLog.breakTimes();
    const DateTime now = context_.core.clock.now();
    if (now > times.start && now < times.end) {
        if (policy.user.showMess) {
            endActions_.PerformEndAction(EndActions::kShowLockWindow);
            accounting_.switchCounting(false);
            events.WriteEvent(logdb::kBreakStart, logdb::kActionStart);
        } else {
            events.WriteEvent(logdb::kBreakStart, logdb::kActionStart);
            accounting_.switchCounting(false);
            endActions_.PerformEndAction(EndActions::stopActionOf(policy));
        }
    }

    const std::int64_t countdown = wholeSeconds(times.start) - wholeSeconds(now);
    Desktop& desktop = context_.desktop;
    desktop.setStatusTitle(QString::number(countdown));
    if (countdown == kWarningSeconds && context_.settings.showAlert) {
        if (context_.settings.beepOnAlert)
            desktop.beep();
        desktop.showBreakWarning();
    }

    if (wholeSeconds(now) > wholeSeconds(times.end)) {
        events.WriteEvent(logdb::kBreakEnd, logdb::kActionStart);
        accounting_.switchCounting(true);
        accounting_.ResetBreakTimes();
    }
}

}  // namespace keldrin::enforcer

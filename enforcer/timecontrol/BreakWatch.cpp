/*
 * Runs the compulsory break check against the break schedule TimeAccounting keeps on the monotonic
 * clock. A call with breaks off releases the Break hold. For the active user it applies the stop
 * action while the break is on and updates the countdown caption and the warning. Once the break
 * end has passed, it logs that, turns counting back on and has TimeAccounting set the next
 * schedule.
 */
#include "enforcer/timecontrol/BreakWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Desktop.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/EventLog.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/StartupSettings.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"

namespace keldrin::enforcer {

namespace {

// Whole seconds of a monotonic reading, truncated toward the past.
std::int64_t wholeSeconds(std::int64_t ms)
{
    // Integer division truncates toward zero, so negatives are rounded down separately: 1500 gives
    // 1, -1500 gives -2, -1000 gives -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace

BreakWatch::BreakWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions)
    : context_(context), accounting_(accounting), endActions_(endActions)
{}

void BreakWatch::writeEvent(const QString& message)
{
    // The event row is a record; a log that cannot take it must not stop the break.
    context_.core.errors.run(QStringLiteral("break event"),
                             [&] { context_.events.WriteEvent(message, logdb::kActionStart); });
}

void BreakWatch::checkBreak()
{
    // Breaks off or a passive account: the time row is not even read.
    const Policy& policy = context_.core.policy;
    const std::optional<TimeAccounting::BreakSchedule>& times = accounting_.breakSchedule();
    if (!policy.hasRow || !policy.user.enableTime || !policy.user.enableBreak || !times) {
        // Releasing the hold here lets the lock window go when breaks are switched off during a
        // break.
        endActions_.setStopHolds(StopSource::Break, false);
        return;
    }
    // An inactive user leaves the hold as it was.
    if (!context_.core.user.isActive())
        return;

    const std::int64_t now = context_.core.clock.monotonicMs();
    const bool breakOn = now > times->startMs && now < times->endMs;
    if (breakOn) {
        // The time left rounds the end up: end 10500 ms and now 10000 ms give 11 - 10 = 1 second.
        const StopReason reason{EndActions::kBreakReason,
                                static_cast<int>(wholeSeconds(times->endMs + 999) - wholeSeconds(now))};
        if (policy.user.showMess) {
            endActions_.PerformEndAction(EndActions::kShowLockWindow, reason);
            accounting_.switchCounting(false);
            writeEvent(logdb::kBreakStart);
        } else {
            // The row and the counting switch come before stopActionOf, which can throw
            // PolicyValueError.
            writeEvent(logdb::kBreakStart);
            accounting_.switchCounting(false);
            endActions_.PerformEndAction(EndActions::stopActionOf(policy), reason);
        }
    }
    // Set at every active run, so the hold lets go at the first run after the break's window.
    endActions_.setStopHolds(StopSource::Break, breakOn);

    // Negative once the break has started, and the caption keeps counting below zero.
    const std::int64_t countdown = wholeSeconds(times->startMs) - wholeSeconds(now);
    Desktop& desktop = context_.desktop;
    desktop.setStatusTitle(QString::number(countdown));
    // Exact equality shows the warning once per break; a run that misses that second skips it.
    if (countdown == kWarningSeconds && context_.settings.showAlert) {
        if (context_.settings.beepOnAlert)
            desktop.beep();
        desktop.showBreakWarning();
    }

    // Whole seconds keep the end's own second in the break: end 20000 ms and now 20500 ms give 20
    // > 20, false; at 21000 the break ends.
    if (wholeSeconds(now) > wholeSeconds(times->endMs)) {
        writeEvent(logdb::kBreakEnd);
        accounting_.switchCounting(true);
        accounting_.ResetBreakTimes();
    }
}

}  // namespace keldrin::enforcer

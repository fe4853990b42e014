/*
 * Connects the time control's parts to four timers and to the enforcer's lifecycle. Each timer
 * handler runs one part's check inside the error reporter under its own source name, so a failure
 * is reported instead of leaving the slot. The parts share the context copy, the accounting and
 * the end actions. The lifecycle callbacks restart the tick clock, reset break times, install or
 * remove the hook and clear the time left.
 */
#include "enforcer/timecontrol/TimeControl.h"

#include "enforcer/core/Desktop.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/Policy.h"

#include <QTimer>

namespace keldrin::enforcer {

namespace {

// Each handler reports under its own source name, so a repeating error in one check stays apart
// from the others.
const QString kBreakSource = QStringLiteral("break check");
const QString kScheduleSource = QStringLiteral("schedule check");
const QString kLimitSource = QStringLiteral("limit check");
const QString kAccountingSource = QStringLiteral("time accounting");
const QString kTimeLeftSource = QStringLiteral("time left");

}  // namespace

// Members are built in declaration order, which this list follows. The parts get the member copy
// context_, not the argument, so the reference TimeLeftWatch keeps stays valid after the caller's
// context is gone.
TimeControl::TimeControl(const TimeControlContext& context, const QString& hookNameSuffix)
    : context_(context),
      endActions_(context_.session, context_.core.user, context_.desktop, context_.core.policy,
                  context_.core.diagnostics),
      hook_(context_.core.diagnostics, hookNameSuffix),
      accounting_(context_),
      schedule_(context_, accounting_, endActions_),
      limits_(context_, accounting_, endActions_),
      breaks_(context_, accounting_, endActions_),
      timeLeft_(context_, accounting_)
{
    connect(&context_.breakTimer, &QTimer::timeout, this, &TimeControl::checkBreak);
    connect(&context_.scheduleTimer, &QTimer::timeout, this, &TimeControl::checkSchedule);
    connect(&context_.limitTimer, &QTimer::timeout, this, &TimeControl::checkLimits);
    connect(&context_.accountingTimer, &QTimer::timeout, this, &TimeControl::accountingTick);
}

TimeControl::~TimeControl() = default;

void TimeControl::beforeReload()
{
    hook_.RemoveHook();
}

void TimeControl::timersStarted()
{
    accounting_.restartTickClock();
}

void TimeControl::policyLoaded()
{
    if (context_.core.policy.user.enableTime)
        accounting_.ResetBreakTimes();
    hook_.InstallHook(context_.desktop.mainWindowHandle());
}

void TimeControl::paused()
{
    timeLeft_.clear();
}

void TimeControl::exiting()
{
    // Only a stretch in which time was being counted is counted at exit: not a
    // pause, a forbidden hour, an exceeded limit or a break.
    if (context_.accountingTimer.isActive())
        accounting_.accountAtExit();
}

void TimeControl::checkBreak()
{
    context_.core.errors.run(kBreakSource, [this] { breaks_.checkBreak(); });
}

void TimeControl::checkSchedule()
{
    context_.core.errors.run(kScheduleSource, [this] { schedule_.checkSchedule(); });
}

void TimeControl::checkLimits()
{
    context_.core.errors.run(kLimitSource, [this] { limits_.checkLimits(); });
    // The time left runs as a separate guarded call after the limits, so a failing limit check
    // still lets the tooltip and the notices update.
    context_.core.errors.run(kTimeLeftSource, [this] { timeLeft_.check(); });
}

void TimeControl::accountingTick()
{
    context_.core.errors.run(kAccountingSource, [this] { accounting_.accountingTick(); });
}

}  // namespace keldrin::enforcer

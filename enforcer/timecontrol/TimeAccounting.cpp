/*
 * Measures work time between ticks of the shared accounting timer, writes it into the time log and
 * keeps the next break on the monotonic clock. restartTickClock, also run by switchCounting, sets
 * the reference point; each accountingTick measures from it, moves it and calls AccountTime, which
 * writes the day, week and total counters from elapsedMs_. accountAtExit measures once more
 * without moving the reference.
 */
#include "enforcer/timecontrol/TimeAccounting.h"

#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/TimeLog.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "shared/timerules/TimeRules.h"

#include <QTimer>


namespace keldrin::enforcer {

namespace {

// A duration of `ms` milliseconds as the database keeps durations: a value on day zero.
DateTime durationOf(std::int64_t ms)
{
    // For example 90000 ms becomes 00:01:30 on day zero.
    return DateTime().addMilliseconds(ms);
}

}  // namespace

TimeAccounting::TimeAccounting(const TimeControlContext& context) : context_(context) {}

void TimeAccounting::restartTickClock()
{
    const Clock& clock = context_.core.clock;
    lastTickTime_ = clock.now();
    lastTickMonotonicMs_ = clock.monotonicMs();
    started_ = true;
}

std::int64_t TimeAccounting::measureElapsedMs(const DateTime& now, std::int64_t monotonicNowMs) const
{
    // No bound: time while the process was stopped counts.
    const std::int64_t elapsed = timerules::countableElapsedMs(lastTickTime_, lastTickMonotonicMs_, now, monotonicNowMs);
    // A timer that fires a few milliseconds early still counts its whole minute.
    return (elapsed + 500) / 1000 * 1000;
}

void TimeAccounting::ResetBreakTimes()
{
    const UserPolicy& policy = context_.core.policy.user;
    const std::int64_t periodMs = policy.periodBreak.timePart().totalMilliseconds();
    const std::int64_t lengthMs = policy.longBreak.timePart().totalMilliseconds();
    const std::int64_t monotonicNowMs = context_.core.clock.monotonicMs();
    // For example a 45-minute period and 15-minute length give a start 2700000 ms and an end
    // 3600000 ms after the monotonic now.
    breakSchedule_ = BreakSchedule{monotonicNowMs + periodMs, monotonicNowMs + periodMs + lengthMs};
    const DateTime now = context_.core.clock.now();
    context_.timeLog.writeBreakTimes(now.addMilliseconds(periodMs), now.addMilliseconds(periodMs + lengthMs));
}

void TimeAccounting::AccountTime(std::int64_t dayIncrementMs)
{
    TimeLog& log = context_.timeLog;
    // Read from elapsedMs_, so callers must measure before calling.
    const qint64 elapsedSeconds = ElapsedSeconds();

    const std::optional<DateTime> workedToday = log.workInDayToday();
    // Without a row for today the day counter restarts from the measured stretch, not from
    // dayIncrementMs.
    log.writeWorkInDay(workedToday ? workedToday->addMilliseconds(dayIncrementMs) : durationOf(elapsedMs_));

    const std::optional<qint64> usedThisWeek = log.workInWeekThisWeek();
    log.writeWorkInWeek(usedThisWeek.value_or(0) + elapsedSeconds);

    log.addWeekToTotal();
    // The flag is true only on the first day of the month.
    log.addWeekToMonthTotal(context_.core.clock.now().date().day() == 1);
}

void TimeAccounting::accountingTick()
{
    const Clock& clock = context_.core.clock;
    const DateTime now = clock.now();
    const std::int64_t monotonicNowMs = clock.monotonicMs();
    elapsedMs_ = measureElapsedMs(now, monotonicNowMs);
    lastTickTime_ = now;
    lastTickMonotonicMs_ = monotonicNowMs;
    // At least a minute for the day counter: 59000 adds 60000, while 125000 adds 125000.
    AccountTime(std::max(kMinuteMs, elapsedMs_));
    DiagnosticLog& diagnostics = context_.core.diagnostics;
    diagnostics.addStamped(QStringLiteral("  - "), QStringLiteral("Update hour in days"));
    diagnostics.addStamped(QStringLiteral("  - "),
                           QStringLiteral("timee= ") + durationOf(elapsedMs_).format(QStringLiteral("hh:nn:ss")));
}

void TimeAccounting::accountAtExit()
{
    // Without a prior restartTickClock the reference point is unset, so nothing is measured or
    // written.
    if (!started_)
        return;
    const Clock& clock = context_.core.clock;
    elapsedMs_ = measureElapsedMs(clock.now(), clock.monotonicMs());
    AccountTime(elapsedMs_);
}

void TimeAccounting::switchCounting(bool on)
{
    QTimer& timer = context_.accountingTimer;
    if (!on) {
        timer.stop();
    } else if (!timer.isActive()) {
        // The reference point moves to now before starting, so the time spent off is not measured
        // at the next tick.
        restartTickClock();
        timer.start();
    }
}

}  // namespace keldrin::enforcer

#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <optional>

namespace keldrin::enforcer {

struct TimeControlContext;

// Counts the account's work time in its TIMELOGING row and keeps the schedule
// of the next compulsory break. Counting does not depend on the policy's
// switches or on the active user: every instance counts for its own account
// while its accounting timer runs.
//
// Elapsed time of a tick (ElapsedTime):
// - it is measured on the monotonic clock since the last tick (or since the
//   policy load, or since counting was switched on again), rounded to whole
//   seconds. The monotonic clock stands still while the machine sleeps and is
//   not moved with the wall clock, but it runs on while the enforcer is stopped
//   (SIGSTOP): such time counts in full at the next tick, and so do both
//   counters (the day counter grows by at least a minute per tick);
// - when the wall-clock day changed since the last tick, only the part after
//   midnight counts (bounded by the time of day now): the new day's counters
//   start from it and the minutes before midnight are not carried into them.
// Wall time serves only for days, weekdays and the stored date-times.
//
// The break schedule is kept on the monotonic clock, so a change of the wall
// clock (daylight-saving time, the user setting the clock) neither skips nor
// delays a break; the row gets the local times only for display.
class TimeAccounting {
public:
    static constexpr std::int64_t kMinuteMs = 60000;

    // The next break on the monotonic clock (milliseconds).
    struct BreakSchedule {
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
    };

    // `context` outlives this object.
    explicit TimeAccounting(const TimeControlContext& context);

    // LastTickTime = now, on the wall and the monotonic clock (every policy load).
    void restartTickClock();

    // ResetBreakTimes: the next break starts PeriodBreak after now and ends
    // LongBreak after that; its local times are written to the row (created when
    // missing, with WORKINDAY 00:00 and WORKINWEEK 0).
    void ResetBreakTimes();
    // The break set by the last ResetBreakTimes; nothing before the first.
    const std::optional<BreakSchedule>& breakSchedule() const { return breakSchedule_; }

    // AccountTime: adds the current ElapsedTime to the counters. The day counter
    // grows by `dayIncrementMs` when today's row exists, else it restarts from
    // ElapsedTime; the week counter grows by the seconds of ElapsedTime while its
    // last update lies in the current week (Monday to Sunday), else restarts from
    // them; TOTALTIME and TOTALMONTHTIME grow by the week counter (TOTALMONTHTIME
    // restarts from it on the first day of a month).
    void AccountTime(std::int64_t dayIncrementMs);

    // The accounting tick (every 60 s): ElapsedTime since the last tick,
    // LastTickTime = now, AccountTime with a minute for the day (ElapsedTime when
    // longer), then the two diagnostic lines.
    void accountingTick();

    // Exit: ElapsedTime as at a tick, without moving LastTickTime, then
    // AccountTime with ElapsedTime for the day too (the stretch since the last
    // tick, not a whole minute). Does nothing when no policy load ever started
    // the tick clock.
    void accountAtExit();

    // Switches the accounting timer: off stops it; on starts it only when it is
    // not running, so an on while on does not restart the interval. Counting
    // switched on again starts a new stretch: the time it was off is not counted.
    void switchCounting(bool on);

    DateTime LastTickTime() const { return lastTickTime_; }
    // The whole seconds of the last tick's (or the exit's) elapsed time.
    std::int64_t ElapsedSeconds() const { return elapsedMs_ / 1000; }

private:
    std::int64_t measureElapsedMs(const DateTime& now, std::int64_t monotonicNowMs) const;

    const TimeControlContext& context_;
    bool started_ = false;
    DateTime lastTickTime_;
    std::int64_t lastTickMonotonicMs_ = 0;
    std::int64_t elapsedMs_ = 0;
    std::optional<BreakSchedule> breakSchedule_;
};

}  // namespace keldrin::enforcer

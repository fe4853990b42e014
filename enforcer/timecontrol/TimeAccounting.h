#pragma once

#include "platform/DateTime.h"

#include <cstdint>

namespace keldrin::enforcer {

struct TimeControlContext;

// Counts the account's work time in its TIMELOGING row and keeps the times of
// the next compulsory break there. Counting does not depend on the policy's
// switches or on the active user: every instance counts for its own account
// while its accounting timer runs.
//
// Elapsed time of a tick (ElapsedTime):
// - it is measured on the monotonic clock since the last tick (or since the
//   policy load) and bounded by the tick interval plus kTickSlackMs, so moving
//   the wall clock, a long stop of the counting or a suspended machine adds at
//   most one tick;
// - when the wall-clock day changed since the last tick, only the part after
//   midnight counts (bounded by the time of day now): the new day's counters
//   start from it and the minutes before midnight are not carried into them.
// Wall time serves only for days, weekdays and the stored date-times.
//
// Every method that touches the log database throws DatabaseError when a
// statement fails; the rows keep what was written before the failure.
class TimeAccounting {
public:
    static constexpr std::int64_t kTickSlackMs = 5000;

    // `context` outlives this object.
    explicit TimeAccounting(const TimeControlContext& context);

    // LastTickTime = now, on the wall and the monotonic clock (every policy load).
    void restartTickClock();

    // ResetBreakTimes: the next break starts PeriodBreak after now and ends
    // LongBreak after that; the row is created when missing (WORKINDAY 00:00,
    // WORKINWEEK 0).
    void ResetBreakTimes();

    // AccountTime: adds the current ElapsedTime to the counters. The day counter
    // grows by one minute when today's row exists, else it restarts from
    // ElapsedTime; the week counter grows by its seconds when it was updated
    // today, else restarts from them (and stays at them on a Sunday); TOTALTIME
    // and TOTALMONTHTIME grow by the week counter (TOTALMONTHTIME restarts from
    // it on the first day of a month).
    void AccountTime();

    // The accounting tick (every 60 s): ElapsedTime since the last tick,
    // LastTickTime = now, AccountTime, then the two diagnostic lines.
    void accountingTick();

    // Exit: ElapsedTime as at a tick, without moving LastTickTime, then
    // AccountTime. Does nothing when no policy load ever started the tick clock.
    void accountAtExit();

    // Switches the accounting timer: off stops it; on starts it only when it is not
    // running, so an on while on does not restart the interval.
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
};

}  // namespace keldrin::enforcer

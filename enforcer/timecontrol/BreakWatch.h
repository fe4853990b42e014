#pragma once

namespace keldrin::enforcer {

class EndActions;
class TimeAccounting;
struct TimeControlContext;

// The compulsory break check. The break is the pair BREAKSTART / BREAKEND of the
// account's TIMELOGING row (full date-times, set by ResetBreakTimes), and every
// comparison is between full date-times, so a work period or a break that spans
// midnight behaves as any other:
// - the break is on while BREAKSTART < now < BREAKEND;
// - the countdown is BREAKSTART - now in whole seconds (both truncated to the
//   second); the warning comes at exactly 55;
// - the break is over once now, truncated to the second, is later than
//   BREAKEND (so 11:15:00.5 is still part of a break ending at 11:15:00).
class BreakWatch {
public:
    static constexpr int kWarningSeconds = 55;

    // All references outlive this object.
    BreakWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions);

    // Every second, for the account's policy with EnableTime and EnableBreak on
    // and the active user:
    // - during a break: ShowMess on: lock window (code 6), counting off, a "BREAK
    //   START" row; ShowMess off: the row, counting off, end action Actions + 1;
    // - the countdown to the break start becomes the main window's caption; at 55
    //   the warning is shown (with ShowAlert, beeping first with BeepOnAlert);
    // - after the break end: a "BREAK END" row, counting on, ResetBreakTimes.
    // Throws DatabaseError when a statement fails and TimeRowError when a break
    // time does not convert; the check ends there.
    void checkBreak();

private:
    const TimeControlContext& context_;
    TimeAccounting& accounting_;
    EndActions& endActions_;
};

}  // namespace keldrin::enforcer

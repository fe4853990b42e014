#pragma once

#include <QString>

namespace keldrin::enforcer {

class EndActions;
class TimeAccounting;
struct TimeControlContext;

// The compulsory break check. The break is the schedule set by ResetBreakTimes
// on the monotonic clock (its local times in the TIMELOGING row are for display
// only), so a work period or a break that spans midnight or a change of the wall
// clock behaves as any other:
// - the break is on while start < now < end;
// - the countdown is start - now in whole seconds (both truncated to the
//   second); the warning comes at exactly 55;
// - the break is over once now, truncated to the second, is later than the end
//   (so 0.5 s after the end is still part of the break).
class BreakWatch {
public:
    static constexpr int kWarningSeconds = 55;

    // All references outlive this object.
    BreakWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions);

    // Every second, for the account's policy with EnableTime and EnableBreak on
    // and the active user:
    // - during a break: ShowMess on: lock window (code 6, counting down to the
    //   break's end), counting off, a "BREAK START" row; ShowMess off: the row,
    //   counting off, end action Actions + 1;
    // - the countdown to the break start becomes the main window's caption; at 55
    //   the warning is shown (with ShowAlert, beeping first with BeepOnAlert);
    // - after the break end: a "BREAK END" row, counting on, ResetBreakTimes.
    // A damaged log does not stop it: the rows that cannot be written are lost,
    // the break is enforced all the same.
    void checkBreak();

private:
    void writeEvent(const QString& message);

    const TimeControlContext& context_;
    TimeAccounting& accounting_;
    EndActions& endActions_;
};

}  // namespace keldrin::enforcer

#pragma once

#include <QString>

namespace keldrin::enforcer {

class EndActions;
enum class StopSource;
class TimeAccounting;
struct TimeControlContext;

// The daily and weekly limit check, by the time rules (TimeRules.h). Limits
// and counters in seconds:
// - daily limit: TotalTime as hours:minutes (seconds dropped), plus
//   TimeForBonus the same way on Saturday and Sunday when EnableBonus is on;
// - weekly limit: the TotalWeek text hours:minutes (hours may exceed 24; an
//   unreadable text is 0);
// - worked today: WORKINDAY of today's row as hours:minutes, 0 without one;
// - used this week: WORKINWEEK of the row updated this week (Monday to Sunday), 0 without one.
class LimitWatch {
public:
    // All references outlive this object.
    LimitWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions);

    // Every 2 s: first the daily part (EnableTotalTime and the active user), then
    // the weekly part (EnableWeek and the active user). A part whose counter is
    // greater than its limit switches counting off and locks the session (end
    // action 5, whatever Actions says, with the lock window saying which total
    // is used up and no countdown); otherwise it switches counting on. With
    // both parts on, the weekly part has the last word on counting. Throws
    // DatabaseError when a statement fails (the check ends there).
    void checkLimits();

private:
    void enforce(StopSource source, const QString& reason, bool exceeded);

    const TimeControlContext& context_;
    TimeAccounting& accounting_;
    EndActions& endActions_;
};

}  // namespace keldrin::enforcer

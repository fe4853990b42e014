#pragma once

namespace keldrin::enforcer {

class EndActions;
class TimeAccounting;
struct TimeControlContext;

// The weekly schedule check (the schedule as WeeklySchedule reads it).
class ScheduleWatch {
public:
    // All references outlive this object.
    ScheduleWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions);

    // Every 2 s: with EnableTime on, for the active user and a non-empty
    // schedule, looks up the hour now (wall clock). A forbidden hour carries out
    // the end action at once (6, the lock window, when ShowMess is on, else
    // Actions + 1), the lock window counting down to the end of the forbidden
    // stretch (no countdown when the whole week is forbidden). Counting is
    // switched off in a forbidden hour and on otherwise. Reads no database.
    void checkSchedule();

private:
    const TimeControlContext& context_;
    TimeAccounting& accounting_;
    EndActions& endActions_;
};

}  // namespace keldrin::enforcer

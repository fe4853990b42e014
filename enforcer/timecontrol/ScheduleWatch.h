#pragma once

namespace keldrin::enforcer {

class EndActions;
class TimeAccounting;
struct TimeControlContext;

// The weekly schedule check. Each item of the schedule list is key=value, the
// key being the hour of the day followed by the weekday digit (140 = Monday
// 14:00-14:59, 236 = Sunday 23:00-23:59, 00 = Monday 0:00-0:59); the value "0"
// allows that hour, anything else forbids it.
class ScheduleWatch {
public:
    // All references outlive this object.
    ScheduleWatch(const TimeControlContext& context, TimeAccounting& accounting, EndActions& endActions);

    // Every 2 s: with EnableTime on, for the active user and a non-empty
    // schedule, looks up the key of the hour now (wall clock). Every matching
    // item that forbids the hour carries out the end action at once (6, the lock
    // window, when ShowMess is on, else Actions + 1). Counting is switched off
    // when a forbidden item was found and on otherwise. Reads no database.
    void checkSchedule();

private:
    const TimeControlContext& context_;
    TimeAccounting& accounting_;
    EndActions& endActions_;
};

}  // namespace keldrin::enforcer

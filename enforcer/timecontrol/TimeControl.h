#pragma once

#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/timecontrol/BreakWatch.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/HookLink.h"
#include "enforcer/timecontrol/LimitWatch.h"
#include "enforcer/timecontrol/ScheduleWatch.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "enforcer/timecontrol/TimeLeftWatch.h"

#include <QObject>
#include <QString>

namespace keldrin::enforcer {

// The time control of the enforcer: work-time accounting, the weekly schedule,
// the daily and weekly limits and the compulsory breaks with their warning. It
// owns the end actions and the hook link, connects its handlers to its four
// timers and follows the policy's life:
// - timers started: the tick clock restarts (time before a load is not counted);
// - policy loaded: the break times are reset when EnableTime is on, then the
//   hook is installed with the main window;
// - before a reload: the hook is removed;
// - pause: the tray's tooltip no longer tells the time left;
// - exit: the last stretch since the last tick is counted.
// The limit timer also updates the time left (TimeLeftWatch).
//
// Each handler catches the errors of its check (a failing statement, a break time
// that does not convert, an Actions value that is no number) and reports them
// through the error reporter, once per repeating error; the failing event changes
// nothing further. All runs on the main thread.
class TimeControl : public QObject, public EnforcerSubsystem {
public:
    // `hookNameSuffix` names the hook's shared objects (tests keep theirs apart).
    explicit TimeControl(const TimeControlContext& context,
                         const QString& hookNameSuffix = HookLink::defaultNameSuffix());
    ~TimeControl() override;

    void beforeReload() override;
    void timersStarted() override;
    void policyLoaded() override;
    void paused() override;
    void exiting() override;

    // The timer handlers.
    void checkBreak();
    void checkSchedule();
    void checkLimits();
    void accountingTick();

    // The lock window's buttons come here (2 restart, 3 shut down, 5 lock).
    EndActions& endActions() { return endActions_; }
    TimeAccounting& accounting() { return accounting_; }

private:
    TimeControlContext context_;
    EndActions endActions_;
    HookLink hook_;
    TimeAccounting accounting_;
    ScheduleWatch schedule_;
    LimitWatch limits_;
    BreakWatch breaks_;
    TimeLeftWatch timeLeft_;
};

}  // namespace keldrin::enforcer

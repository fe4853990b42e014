#pragma once

#include "enforcer/core/EnforcerSubsystem.h"
#include "enforcer/timecontrol/BreakAlert.h"
#include "enforcer/timecontrol/BreakWatch.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/HookLink.h"
#include "enforcer/timecontrol/LimitWatch.h"
#include "enforcer/timecontrol/ScheduleWatch.h"
#include "enforcer/timecontrol/TForm3.h"
#include "enforcer/timecontrol/TimeAccounting.h"

#include <QObject>
#include <QString>

namespace keldrin {

class TKDN_SERV;

// The time control of the enforcer: work-time accounting, the weekly schedule,
// the daily and weekly limits and the compulsory breaks with their warning. It
// owns the lock window, the end actions and the hook link, connects its handlers
// to the main window's timers (BreakTimer, TimeWatch, CheckDaysAndWeek,
// UpdateTableTimer) and follows the main window's life:
// - timers started: the tick clock restarts (time before a load is not counted);
// - policy loaded: the break times are reset when EnableTime is on, then the
//   hook is installed with the main window;
// - before a reload: the hook is removed;
// - exit: the lock window stops refusing to close (the application closes every
//   window when it quits), and the last stretch since the last tick is counted.
//
// Each handler catches the errors of its check (a failing statement, a break time
// that does not convert) and reports them through the main window's error
// reporter, once per repeating error; the failing event changes nothing further.
// All runs on the main thread.
class TimeControl : public QObject, public EnforcerSubsystem {
public:
    // `serv` outlives this object (the main window owns it once added).
    // `hookNameSuffix` names the hook's shared objects (tests keep theirs apart).
    explicit TimeControl(TKDN_SERV& serv, const QString& hookNameSuffix = HookLink::defaultNameSuffix());
    ~TimeControl() override;

    void beforeReload() override;
    void timersStarted() override;
    void policyLoaded() override;
    void exiting() override;

    // The timer handlers.
    void BreakTimerTimer();
    void TimeWatchTimer();
    void CheckDaysAndWeekTimer();
    void UpdateTableTimerTimer();

    TForm3& lockWindow() { return lockWindow_; }
    BreakAlert& breakAlert() { return alert_; }
    TimeAccounting& accounting() { return accounting_; }

private:
    TKDN_SERV& serv_;
    TForm3 lockWindow_;
    EndActions endActions_;
    HookLink hook_;
    BreakAlert alert_;
    TimeAccounting accounting_;
    ScheduleWatch schedule_;
    LimitWatch limits_;
    BreakWatch breaks_;
};

}  // namespace keldrin

#include "enforcer/timecontrol/TimeControl.h"

#include "enforcer/core/TKDN_SERV.h"

namespace keldrin {

namespace {

const QString kBreakSource = QStringLiteral("break check");
const QString kScheduleSource = QStringLiteral("schedule check");
const QString kLimitSource = QStringLiteral("limit check");
const QString kAccountingSource = QStringLiteral("time accounting");

}  // namespace

TimeControl::TimeControl(TKDN_SERV& serv, const QString& hookNameSuffix)
    : serv_(serv),
      lockWindow_(serv.policy(), serv.environment().registry, serv.environment().folder),
      endActions_(serv.environment().session, [&serv] { return serv.IsActiveUser(); }, lockWindow_, serv.diagnostics()),
      hook_(serv.diagnostics(), hookNameSuffix),
      accounting_(serv),
      schedule_(serv, accounting_, endActions_),
      limits_(serv, accounting_, endActions_),
      breaks_(serv, accounting_, endActions_, alert_)
{
    EnforcementTimers& timers = serv.timers();
    connect(&timers.BreakTimer, &QTimer::timeout, this, &TimeControl::BreakTimerTimer);
    connect(&timers.TimeWatch, &QTimer::timeout, this, &TimeControl::TimeWatchTimer);
    connect(&timers.CheckDaysAndWeek, &QTimer::timeout, this, &TimeControl::CheckDaysAndWeekTimer);
    connect(&timers.UpdateTableTimer, &QTimer::timeout, this, &TimeControl::UpdateTableTimerTimer);
}

TimeControl::~TimeControl() = default;

void TimeControl::beforeReload()
{
    hook_.RemoveHook();
}

void TimeControl::timersStarted()
{
    accounting_.restartTickClock();
}

void TimeControl::policyLoaded()
{
    if (serv_.policy().policy(QStringLiteral("EnableTime")).asBool())
        accounting_.ResetBreakTimes();
    hook_.InstallHook(static_cast<quintptr>(serv_.winId()));
}

void TimeControl::exiting()
{
    // The program ends: the lock window must not refuse the application's close.
    lockWindow_.AllowClose = true;
    // Only a stretch in which time was being counted is counted at exit: not a
    // pause, a forbidden hour, an exceeded limit or a break.
    if (serv_.timers().UpdateTableTimer.isActive())
        accounting_.accountAtExit();
}

void TimeControl::BreakTimerTimer()
{
    serv_.errors().run(kBreakSource, [this] { breaks_.BreakTimerTimer(); });
}

void TimeControl::TimeWatchTimer()
{
    serv_.errors().run(kScheduleSource, [this] { schedule_.TimeWatchTimer(); });
}

void TimeControl::CheckDaysAndWeekTimer()
{
    serv_.errors().run(kLimitSource, [this] { limits_.CheckDaysAndWeekTimer(); });
}

void TimeControl::UpdateTableTimerTimer()
{
    serv_.errors().run(kAccountingSource, [this] { accounting_.UpdateTableTimerTimer(); });
}

}  // namespace keldrin

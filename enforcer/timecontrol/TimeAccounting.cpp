#include "enforcer/timecontrol/TimeAccounting.h"

#include "enforcer/core/TKDN_SERV.h"
#include "platform/Clock.h"

#include <algorithm>

namespace keldrin {

namespace {

// A duration of `ms` milliseconds as the database keeps durations: a value on day zero.
DateTime durationOf(std::int64_t ms)
{
    return DateTime().addMilliseconds(ms);
}

}  // namespace

TimeAccounting::TimeAccounting(TKDN_SERV& serv) : serv_(serv) {}

void TimeAccounting::restartTickClock()
{
    const Clock& clock = serv_.environment().clock;
    lastTickTime_ = clock.now();
    lastTickMonotonicMs_ = clock.monotonicMs();
    started_ = true;
}

std::int64_t TimeAccounting::measureElapsedMs(const DateTime& now, std::int64_t monotonicNowMs) const
{
    const std::int64_t bound = serv_.timers().UpdateTableTimer.interval() + kTickSlackMs;
    std::int64_t elapsed = monotonicNowMs - lastTickMonotonicMs_;
    elapsed = std::clamp<std::int64_t>(elapsed, 0, bound);
    if (now.datePart() != lastTickTime_.datePart())
        elapsed = std::min(elapsed, now.timePart().totalMilliseconds());
    return elapsed;
}

void TimeAccounting::ResetBreakTimes()
{
    const Clock& clock = serv_.environment().clock;
    const QString& user = serv_.GetProcessUserName();
    LogDatabase& log = serv_.logDatabase();
    log.EnsureTimeRow();

    const std::int64_t periodMs = serv_.policy().policy(QStringLiteral("PeriodBreak")).asDateTime().timePart().totalMilliseconds();
    const std::int64_t lengthMs = serv_.policy().policy(QStringLiteral("LongBreak")).asDateTime().timePart().totalMilliseconds();

    Query& write = log.UpTimeLog;
    write.setParam(QStringLiteral("USERNAME"), user);
    write.setParam(QStringLiteral("DATETIME"), clock.now());
    write.setParam(QStringLiteral("START"), clock.now());
    write.setParam(QStringLiteral("BREAKSTART"), clock.now().addMilliseconds(periodMs));
    write.setParam(QStringLiteral("BREAKEND"), clock.now().addMilliseconds(periodMs + lengthMs));
    write.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
    write.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    write.execute();
    write.close();
}

void TimeAccounting::AccountTime()
{
    const Clock& clock = serv_.environment().clock;
    const QString& user = serv_.GetProcessUserName();
    LogDatabase& log = serv_.logDatabase();
    const qint64 elapsedSeconds = ElapsedSeconds();

    log.openForUser(log.GetDays);
    const DateTime workInDay = log.GetDays.isEmpty()
                                   ? durationOf(elapsedMs_)
                                   : log.GetDays.field(QStringLiteral("WORKINDAY")).asDateTime().addSeconds(60);
    log.GetDays.close();
    log.UpDateTime.setParam(QStringLiteral("USERNAME"), user);
    log.UpDateTime.setParam(QStringLiteral("DATETIME"), clock.now());
    log.UpDateTime.setParam(QStringLiteral("START"), clock.now());
    log.UpDateTime.setParam(QStringLiteral("WORKINDAY"), workInDay);
    log.UpDateTime.execute();
    log.UpDateTime.close();

    log.openForUser(log.GetWeek);
    const qint64 workInWeek = log.GetWeek.isEmpty()
                                  ? elapsedSeconds
                                  : log.GetWeek.field(QStringLiteral("WORKINWEEK")).asInt() + elapsedSeconds;
    log.GetWeek.close();
    const auto writeWeek = [&](qint64 seconds) {
        log.UpWrokInWeek.setParam(QStringLiteral("USERNAME"), user);
        log.UpWrokInWeek.setParam(QStringLiteral("DATETIME"), clock.now());
        log.UpWrokInWeek.setParam(QStringLiteral("START"), clock.now());
        log.UpWrokInWeek.setParam(QStringLiteral("WORKINWEEK"), seconds);
        log.UpWrokInWeek.execute();
        log.UpWrokInWeek.close();
    };
    const DateTime today = clock.now();
    // On Sundays the week starts again with this tick.
    writeWeek(today.dayOfWeek() == 7 ? elapsedSeconds : workInWeek);

    log.InsTotalTime.setParam(QStringLiteral("username"), user);
    log.InsTotalTime.execute();
    log.InsTotalTime.close();

    Query& month = today.date().day() == 1 ? log.InsTotalTimeMon2 : log.InsTotalTimeMon;
    month.setParam(QStringLiteral("username"), user);
    month.execute();
    month.close();
}

void TimeAccounting::UpdateTableTimerTimer()
{
    const Clock& clock = serv_.environment().clock;
    const DateTime now = clock.now();
    const std::int64_t monotonicNowMs = clock.monotonicMs();
    elapsedMs_ = measureElapsedMs(now, monotonicNowMs);
    lastTickTime_ = now;
    lastTickMonotonicMs_ = monotonicNowMs;
    AccountTime();
    serv_.diagnostics().addStamped(QStringLiteral("  - "), QStringLiteral("Update hour in days"));
    serv_.diagnostics().addStamped(QStringLiteral("  - "),
                                   QStringLiteral("timee= ") + durationOf(elapsedMs_).format(QStringLiteral("hh:nn:ss")));
}

void TimeAccounting::accountAtExit()
{
    if (!started_ || !serv_.logDatabase().isConnected())
        return;
    const Clock& clock = serv_.environment().clock;
    elapsedMs_ = measureElapsedMs(clock.now(), clock.monotonicMs());
    AccountTime();
}

void TimeAccounting::switchCounting(bool on)
{
    QTimer& timer = serv_.timers().UpdateTableTimer;
    if (!on)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

}  // namespace keldrin

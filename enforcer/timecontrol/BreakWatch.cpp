#include "enforcer/timecontrol/BreakWatch.h"

#include "enforcer/core/TKDN_SERV.h"
#include "enforcer/timecontrol/BreakAlert.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "platform/Clock.h"
#include "shared/LogDatabaseFormat.h"

#include <QApplication>

namespace keldrin {

namespace {

// Whole seconds since day zero, truncated toward the past.
std::int64_t wholeSeconds(const DateTime& moment)
{
    const std::int64_t ms = moment.totalMilliseconds();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

DateTime breakTime(const Query& row, const QString& column)
{
    const QString text = row.field(column).asText();
    const std::optional<DateTime> moment = DateTime::parse(text);
    if (!moment)
        throw BreakTimeError(QStringLiteral("%1 is not a date-time: '%2'").arg(column, text).toStdString());
    return *moment;
}

}  // namespace

BreakWatch::BreakWatch(TKDN_SERV& serv, TimeAccounting& accounting, EndActions& endActions, BreakAlert& alert)
    : serv_(serv), accounting_(accounting), endActions_(endActions), alert_(alert)
{
}

void BreakWatch::BreakTimerTimer()
{
    // Breaks off or a passive account: the time row is not even read.
    const PolicyStore& policy = serv_.policy();
    if (!policy.hasPolicy() || !policy.policy(QStringLiteral("EnableTime")).asBool()
        || !policy.policy(QStringLiteral("EnableBreak")).asBool() || !serv_.IsActiveUser())
        return;

    LogDatabase& log = serv_.logDatabase();
    log.openForUser(log.TimeLOging);

    const DateTime now = serv_.environment().clock.now();
    const DateTime breakStart = breakTime(log.TimeLOging, QStringLiteral("BREAKSTART"));
    const DateTime breakEnd = breakTime(log.TimeLOging, QStringLiteral("BREAKEND"));
    if (now > breakStart) {
        if (now < breakEnd) {
            if (policy.policy(QStringLiteral("ShowMess")).asBool()) {
                endActions_.PerformEndAction(EndActions::kShowLockWindow);
                accounting_.switchCounting(false);
                log.WriteEvent(logdb::kBreakStart, logdb::kActionStart);
            } else {
                log.WriteEvent(logdb::kBreakStart, logdb::kActionStart);
                accounting_.switchCounting(false);
                endActions_.PerformEndAction(EndActions::stopActionOf(policy));
            }
        }
    }

    const std::int64_t countdown = wholeSeconds(breakStart) - wholeSeconds(now);
    serv_.setWindowTitle(QString::number(countdown));
    if (countdown == kWarningSeconds && serv_.ShowAlert()) {
        if (serv_.BeepOnAlert())
            QApplication::beep();
        alert_.showAlert();
    }

    if (wholeSeconds(now) > wholeSeconds(breakEnd)) {
        log.WriteEvent(logdb::kBreakEnd, logdb::kActionStart);
        accounting_.switchCounting(true);
        accounting_.ResetBreakTimes();
    }
}

}  // namespace keldrin

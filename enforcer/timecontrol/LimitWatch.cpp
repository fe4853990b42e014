#include "enforcer/timecontrol/LimitWatch.h"

#include "enforcer/core/TKDN_SERV.h"
#include "enforcer/timecontrol/EndActions.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "platform/Clock.h"
#include "shared/TimeText.h"

namespace keldrin {

namespace {

// Whole hours and minutes of a duration, in seconds.
int hoursAndMinutes(const DateTime& duration)
{
    return duration.secondsOfDay() / 60 * 60;
}

}  // namespace

LimitWatch::LimitWatch(TKDN_SERV& serv, TimeAccounting& accounting, EndActions& endActions)
    : serv_(serv), accounting_(accounting), endActions_(endActions)
{
}

void LimitWatch::enforce(bool exceeded)
{
    accounting_.switchCounting(!exceeded);
    if (exceeded)
        endActions_.PerformEndAction(EndActions::kLockSession);
}

void LimitWatch::CheckDaysAndWeekTimer()
{
    const PolicyStore& policy = serv_.policy();
    LogDatabase& log = serv_.logDatabase();

    if (policy.policy(QStringLiteral("EnableTotalTime")).asBool() && serv_.IsActiveUser()) {
        log.openForUser(log.GetDays);
        const int workedToday = log.GetDays.isEmpty() ? 0 : hoursAndMinutes(log.GetDays.field(QStringLiteral("WORKINDAY")).asDateTime());
        log.GetDays.close();
        int limit = hoursAndMinutes(policy.policy(QStringLiteral("TotalTime")).asDateTime());
        const bool weekend = serv_.environment().clock.now().dayOfWeek() >= 6;
        if (weekend && policy.policy(QStringLiteral("EnableBonus")).asBool())
            limit += hoursAndMinutes(policy.policy(QStringLiteral("TimeForBonus")).asDateTime());
        enforce(workedToday > limit);
    }

    if (policy.policy(QStringLiteral("EnableWeek")).asBool() && serv_.IsActiveUser()) {
        log.openForUser(log.GetWeek);
        const qint64 usedThisWeek = log.GetWeek.isEmpty() ? 0 : log.GetWeek.field(QStringLiteral("WORKINWEEK")).asInt();
        log.GetWeek.close();
        const int limit = TimeTextToSeconds(policy.policy(QStringLiteral("TotalWeek")).asText());
        enforce(usedThisWeek > limit);
    }
}

}  // namespace keldrin

/*
 * Every limit tick, works out the seconds left before each of four stops: the daily total, the
 * weekly total, the next forbidden hour and the next break. check() reads the policy, the time log
 * and the accounting's break schedule. It writes the nearest of the day's stops and the break into
 * the desktop's time-left text, then hands each stop to announce(). announce() keeps the last
 * notice given per stop in announced_, so ticks inside the same window stay silent.
 */
#include "enforcer/timecontrol/TimeLeftWatch.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Desktop.h"
#include "enforcer/core/Policy.h"
#include "enforcer/core/TimeLog.h"
#include "enforcer/timecontrol/TimeAccounting.h"
#include "enforcer/timecontrol/TimeControlContext.h"
#include "platform/Clock.h"
#include "platform/os/DesktopNotifications.h"
#include "shared/TimeText.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/timerules/TimeRules.h"
#include "shared/timerules/WeeklySchedule.h"

#include <algorithm>

namespace keldrin::enforcer {

namespace {

// The notices' texts, by stop; %1 is "5 minutes" or "1 minute".
const char* const kNotices[] = {
    "Today's time ends in %1.",
    "This week's time ends in %1.",
    "The allowed hours end in %1.",
    "A break is due in %1.",
};

// Smaller of two figures where an absent one means no limit: (none, 300) gives 300, (120, 300)
// gives 120, and both absent gives none.
std::optional<std::int64_t> least(std::optional<std::int64_t> a, std::optional<std::int64_t> b)
{
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

QString clockText(std::int64_t seconds)
{
    // Clamped to 0..99 hours before narrowing to int, so an overdue stop shows as zero and a huge
    // figure cannot overflow the int.
    return SecondsToClockText(static_cast<int>(std::clamp<std::int64_t>(seconds, 0, 99 * 3600)));
}

}  // namespace

TimeLeftWatch::TimeLeftWatch(const TimeControlContext& context, const TimeAccounting& accounting)
    : context_(context), accounting_(accounting)
{}

QString TimeLeftWatch::timeLeftText(std::optional<std::int64_t> leftToday, std::optional<std::int64_t> untilBreak)
{
    QString text = uiMessage(QStringLiteral("Time left today: "))
        + (leftToday ? clockText(*leftToday) : uiMessage(QStringLiteral("no limit")));
    if (untilBreak)
        text += QLatin1Char('\n') + uiMessage(QStringLiteral("Next break in: ")) + clockText(*untilBreak);
    return text;
}

void TimeLeftWatch::clear()
{
    context_.desktop.setTimeLeftText({});
}

void TimeLeftWatch::check()
{
    const Policy& policy = context_.core.policy;
    // This early return never reaches announce(), so announced_ keeps its values until the user is
    // active again.
    if (!policy.hasRow || !context_.core.user.isActive()) {
        clear();
        return;
    }
    const UserPolicy& user = policy.user;
    const DateTime now = context_.core.clock.now();

    std::optional<std::int64_t> daily;
    if (user.enableTotalTime) {
        const std::optional<DateTime> worked = context_.timeLog.workInDayToday();
        // A day with no work logged counts as zero worked. For example, a 7200 s limit with 01:30
        // worked gives 7200 - 5400 = 1800 s.
        daily = timerules::dailyLimitSeconds(user, now) - (worked ? worked->secondsOfDay() : 0);
    }
    std::optional<std::int64_t> weekly;
    if (user.enableWeek)
        weekly = TimeTextToSeconds(user.totalWeek) - context_.timeLog.workInWeekThisWeek().value_or(0);
    std::optional<std::int64_t> forbidden;
    if (user.enableTime)
        forbidden = timerules::WeeklySchedule(policy.schedule).secondsUntilForbidden(now);
    std::optional<std::int64_t> breakDue;
    if (user.enableTime && user.enableBreak && accounting_.breakSchedule())
        breakDue = (accounting_.breakSchedule()->startMs - context_.core.clock.monotonicMs()) / 1000;

    // A forbidden hour shortens the tooltip figure only when it starts before midnight. At 22:00
    // untilMidnight is 7200, so one 9000 s away is left out here but still announced.
    const std::int64_t untilMidnight = 86400 - now.secondsOfDay();
    const std::optional<std::int64_t> forbiddenToday =
        forbidden && *forbidden < untilMidnight ? forbidden : std::nullopt;
    context_.desktop.setTimeLeftText(timeLeftText(least(least(daily, weekly), forbiddenToday), breakDue));

    announce(DailyTotal, daily);
    announce(WeeklyTotal, weekly);
    announce(ForbiddenHour, forbidden);
    announce(Break, breakDue);
}

void TimeLeftWatch::announce(Stop stop, std::optional<std::int64_t> secondsLeft)
{
    std::int64_t& announced = announced_[stop];
    if (!secondsLeft || *secondsLeft > kFirstNoticeSeconds) {
        announced = 0;  // far away again: its notices may come again
        return;
    }
    if (*secondsLeft <= 0)
        return;  // reached: the stop itself says so
    // Picks the window the stop is in: 61..300 s takes the 300 s notice, 1..60 s the 60 s one.
    const std::int64_t notice = *secondsLeft <= kLastNoticeSeconds ? kLastNoticeSeconds : kFirstNoticeSeconds;
    // A notice goes out only when it is nearer than the last one given. After the 300 s notice, a
    // tick at 200 s is silent and one at 50 s sends the 60 s notice. If the first tick lands at 50
    // s, only that notice is sent.
    if (announced != 0 && announced <= notice)
        return;
    announced = notice;
    // Rounds up to whole minutes: 241 s reads as 5 minutes and 60 s as 1 minute.
    const std::int64_t minutes = (*secondsLeft + 59) / 60;
    const QString when =
        minutes == 1 ? uiMessage(QStringLiteral("1 minute")) : uiMessage(QStringLiteral("%1 minutes")).arg(minutes);
    // The Stop value indexes kNotices, so that table's order must follow the enum's.
    context_.notifications.notify(kNotificationSummary, uiMessage(QString::fromLatin1(kNotices[stop])).arg(when));
}

}  // namespace keldrin::enforcer

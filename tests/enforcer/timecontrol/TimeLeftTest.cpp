// The time left, told to the account: the tray icon's tooltip and the desktop
// notifications ahead of each stop.

#include "enforcer/timecontrol/TimeLeftWatch.h"
#include "tests/enforcer/timecontrol/TimeControlFixture.h"

#include <functional>

namespace keldrin::test {
namespace {

using enforcer::TimeLeftWatch;

// Every case starts here, 30 minutes before 15:00, the hour the schedule cases expect as their
// stop.
const DateTime kMonday1430 = DateTime::fromCivil(2026, 3, 2, 14, 30);

class TimeLeftTest : public TimeControlFixture {
protected:
    // Today's counters as the log holds them.
    void counted(const char* workInDay, qint64 workInWeek)
    {
        // The LASTWORKINDAY and LASTWORKINWEEK values are dated the Monday of kMonday1430, so the
        // given counters count as today's and this week's.
        setTimeRow(QStringLiteral("WORKINDAY='%1', LASTWORKINDAY='2026-03-02', WORKINWEEK=%2, "
                                  "LASTWORKINWEEK='2026-03-02'")
                       .arg(QLatin1String(workInDay))
                       .arg(workInWeek));
    }
};

// Each row expects the smallest time left. DailyTotal is 02:00 − 01:30 = 00:30.
// WeeklyTotalLeavesLess is 36000 − 35400 = 600 s = 00:10, below the daily 30 minutes.
// ForbiddenHourComesFirst stops at 15:00 after 30 minutes, before its 4 hours of total. UsedUp
// shows 00:00:00 rather than a negative time.
TEST_F(TimeLeftTest, TooltipTellsTheLeastTimeLeftTodayAndTheNextBreak)
{
    const struct {
        const char* name;
        const char* policy;
        const char* workInDay;
        qint64 workInWeek;
        const char* tooltip;
    } rows[] = {
        {"NoLimit", "EnableTime=0", "01:00", 3600, "Time left today: no limit"},
        {"DailyTotal", "EnableTotalTime=-1, TotalTime='02:00'", "01:30", 5400, "Time left today: 00:30:00"},
        {"WeeklyTotalLeavesLess", "EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='10:00'", "01:30",
         35400, "Time left today: 00:10:00"},
        {"ForbiddenHourComesFirst", "EnableTotalTime=-1, TotalTime='05:00', SheldueTime=';150=1'", "01:00", 3600,
         "Time left today: 00:30:00"},
        {"ForbiddenHourOnlyTomorrow", "SheldueTime=';91=1'", "01:00", 3600, "Time left today: no limit"},
        {"UsedUp", "EnableTotalTime=-1, TotalTime='01:00'", "01:10", 4200, "Time left today: 00:00:00"},
        {"NextBreak", "EnableBreak=-1, PeriodBreak='01:00:00', LongBreak='00:10:00'", "00:00", 0,
         "Time left today: no limit\nNext break in: 01:00:00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row first switches every limit off, so columns set by the previous row cannot leak
        // in. start() then builds a fresh enforcer.
        setPolicy(QStringLiteral("EnableTime=-1, SheldueTime='', EnableTotalTime=0, EnableWeek=0, EnableBreak=0"));
        setPolicy(QLatin1String(row.policy));
        clock.setNow(kMonday1430);
        start();
        counted(row.workInDay, row.workInWeek);
        control->checkLimits();
        EXPECT_EQ(desktop.timeLeft, QLatin1String(row.tooltip));
    }
}

TEST_F(TimeLeftTest, TooltipTellsNothingToAPassiveAccountOrDuringAPause)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00'"));
    start();
    control->checkLimits();
    EXPECT_FALSE(desktop.timeLeft.isEmpty());
    // With the account not in front, checkLimits() clears the tooltip.
    session.inFront = false;
    control->checkLimits();
    EXPECT_TRUE(desktop.timeLeft.isEmpty());
    session.inFront = true;
    control->checkLimits();
    // Starting a pause clears the tooltip by itself, without another checkLimits() call.
    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret")));
    EXPECT_TRUE(desktop.timeLeft.isEmpty());
}

TEST_F(TimeLeftTest, EachStopIsAnnouncedFiveMinutesAndOneMinuteAheadOnce)
{
    const struct {
        const char* name;
        const char* policy;
        // Puts the stop secondsLeft seconds ahead by changing the counters or the clock.
        std::function<void(int secondsLeft)> moveTo;
        const char* notice;  // %1: "5 minutes" or "1 minute"
    } stops[] = {
        {"DailyTotal", "EnableTotalTime=-1, TotalTime='02:00'",
         [this](int left) {
             // Today's counter is the 7200 s limit minus what is left. For example, 300 s left
             // gives 6900 s, written as 01:55:00.
             counted(qPrintable(DateTime::fromSeconds(7200 - left).format(QStringLiteral("hh:nn:ss"))), 0);
         },
         "Today's time ends in %1."},
        {"WeeklyTotal", "EnableWeek=-1, TotalWeek='10:00'", [this](int left) { counted("00:00", 36000 - left); },
         "This week's time ends in %1."},
        {"ForbiddenHour", "SheldueTime=';150=1'",
         [this](int left) { clock.setNow(DateTime::fromCivil(2026, 3, 2, 15, 0).addSeconds(-left)); },
         "The allowed hours end in %1."},
        {"Break", "EnableBreak=-1, PeriodBreak='01:00:00', LongBreak='00:10:00'",
         [this](int left) { advanceTo(kMonday1430.addSeconds(3600 - left)); }, "A break is due in %1."},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        setPolicy(QStringLiteral("EnableTime=-1, SheldueTime='', EnableTotalTime=0, EnableWeek=0, EnableBreak=0"));
        setPolicy(QLatin1String(stop.policy));
        clock.setNow(kMonday1430);
        start();
        // Clears what start() may have shown, so only notices from the steps are compared.
        notifications.shown.clear();
        const QString notice = QStringLiteral("Keldrin: ") + QLatin1String(stop.notice);
        const struct {
            int secondsLeft;
            QStringList shown;
        } steps[] = {
            {301, {}},
            {300, {notice.arg(QStringLiteral("5 minutes"))}},
            {200, {notice.arg(QStringLiteral("5 minutes"))}},
            {60, {notice.arg(QStringLiteral("5 minutes")), notice.arg(QStringLiteral("1 minute"))}},
            {0, {notice.arg(QStringLiteral("5 minutes")), notice.arg(QStringLiteral("1 minute"))}},
        };
        // Notices are expected only at the 300 s and 60 s marks. At 301 s nothing is shown, and
        // neither 200 s nor 0 s adds anything.
        for (const auto& step : steps) {
            stop.moveTo(step.secondsLeft);
            control->checkLimits();
            // The second checkLimits() call at the same moment must show nothing new, so each
            // notice appears once.
            control->checkLimits();
            EXPECT_EQ(notifications.shown, step.shown) << step.secondsLeft << " s left";
        }
    }
}

TEST_F(TimeLeftTest, AStopThatMovesAwayIsAnnouncedAgain)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00'"));
    start();
    counted("01:57", 0);
    // With 01:57 of 02:00 counted, 3 minutes are left, inside the five-minute window. The first
    // check announces the time actually left: "3 minutes".
    control->checkLimits();
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown.constFirst(), QStringLiteral("Keldrin: Today's time ends in 3 minutes."));
    setPolicy(QStringLiteral("TotalTime='03:00'"));  // the parent gives an hour more
    serv->Reload();
    // With the hour added, 01:58 leaves 62 minutes and shows nothing. At 02:55 the new stop is 5
    // minutes away, so it is announced again, making two notices.
    counted("01:58", 0);
    control->checkLimits();
    counted("02:55", 0);
    control->checkLimits();
    EXPECT_EQ(notifications.shown.size(), 2);
}

}  // namespace
}  // namespace keldrin::test

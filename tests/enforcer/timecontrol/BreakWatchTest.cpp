/*
 * Checks break watching in time control: after a set period a break starts, shows a lock window
 * and logs its start, and after its length it ends, restarts counting and schedules the next
 * break. Tests drive this through the fixture's clock, desktop, session and log helpers, querying
 * event counts and the BREAKSTART row of the time log. Each test loads a policy, sets the clock,
 * starts, then moves time and calls checkBreak, asserting state after every call.
 */
#include "tests/enforcer/timecontrol/TimeControlFixture.h"

#include <vector>

namespace keldrin::test {
namespace {

// All cases share one month and year, so timelines differ only by day and time of day.
DateTime at(int day, int hour, int minute, int second)
{
    return DateTime::fromCivil(2026, 3, day, hour, minute, second);
}

// One break check of a timeline and what it must do.
struct Check {
    // When checkBreak runs; the clock is moved there first.
    DateTime at;
    qint64 countdown;  // the main window's caption
    bool breakOn;  // the lock window is up, counting off, one "BREAK START" row
    bool breakOver;  // one "BREAK END" row, counting on, the next break set
    bool warned;  // the warning is up
};

struct TimelineCase {
    const char* name;
    DateTime loadedAt;
    // Policy fields appended after EnableBreak and ShowMess.
    const char* periodAndLength;
    std::vector<Check> checks;
    const char* nextBreakStart;  // after the last check
};

class BreakTimelineTest : public TimeControlFixture, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(BreakTimelineTest, BreakStartsWarnsAndEndsOnTime)
{
    const TimelineCase& c = GetParam();
    // Alert and beep on, so the warning can show; NoWarningWithoutShowAlert covers the opposite.
    writeSettings(QStringLiteral("KIDS"),
                  QStringLiteral("\"ShowAlert_Checked\"=\"TRUE\"\n\"BeepOnAlert_Checked\"=\"TRUE\""));
    setPolicy(QStringLiteral("EnableBreak=-1, ShowMess=-1, %1").arg(QString::fromLatin1(c.periodAndLength)));
    clock.setNow(c.loadedAt);
    start();

    // Expected event counts are cumulative: every check with breakOn adds one BREAK START row,
    // every one with breakOver one BREAK END row.
    int starts = 0;
    int ends = 0;
    for (const Check& check : c.checks) {
        const std::string when = check.at.format(logdb::kTimeLogingPattern).toStdString();
        advanceTo(check.at);
        control->checkBreak();
        starts += check.breakOn ? 1 : 0;
        ends += check.breakOver ? 1 : 0;
        // The caption is the seconds left until the break start, negative once it has passed.
        EXPECT_EQ(desktop.title, QString::number(check.countdown)) << when;
        EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), starts) << when;
        EXPECT_EQ(countEvents(logdb::kBreakEnd, logdb::kActionStart), ends) << when;
        EXPECT_EQ((desktop.warnings > 0), check.warned) << when;
        if (check.breakOn) {
            EXPECT_TRUE(desktop.lockShown) << when;
            EXPECT_FALSE(counting()) << when;
        }
        if (check.breakOver) {
            EXPECT_TRUE(counting()) << when;
        }
    }
    // The next break is one period after the ending check: over at 11:15:01 plus one hour gives
    // 12:15:01.
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKSTART")), QString::fromLatin1(c.nextBreakStart));
    // With ShowMess on, the lock window stands in for any session request.
    EXPECT_TRUE(session.requests.isEmpty());
    EXPECT_TRUE(shownErrors.isEmpty());
}

// First case: loaded at 10:00 with a one-hour period, the break is due at 11:00:00; the warning
// shows from 55 s left, the break is on only from -1 (11:00:01), and after 900 s of break it is
// over at -901, not -900. In the spanning case the first check already falls inside the break, so
// no warning is ever seen.
INSTANTIATE_TEST_SUITE_P(Timelines, BreakTimelineTest,
                         ::testing::Values(TimelineCase{"OneHourOfWorkThenAQuarter",
                                                        at(2, 10, 0, 0),
                                                        "PeriodBreak='01:00:00', LongBreak='00:15:00'",
                                                        {{at(2, 10, 59, 4), 56, false, false, false},
                                                         {at(2, 10, 59, 5), 55, false, false, true},
                                                         {at(2, 11, 0, 0), 0, false, false, true},
                                                         {at(2, 11, 0, 1), -1, true, false, true},
                                                         {at(2, 11, 14, 59), -899, true, false, true},
                                                         {at(2, 11, 15, 0), -900, false, false, true},
                                                         {at(2, 11, 15, 1), -901, false, true, true}},
                                                        "02.03.2026 12:15:01"},
                                           // the break starts at midnight: the countdown runs on across it
                                           TimelineCase{"BreakStartsAtMidnight",
                                                        at(2, 23, 0, 0),
                                                        "PeriodBreak='01:00:00', LongBreak='00:15:00'",
                                                        {{at(2, 23, 30, 0), 1800, false, false, false},
                                                         {at(2, 23, 59, 5), 55, false, false, true},
                                                         {at(3, 0, 0, 1), -1, true, false, true},
                                                         {at(3, 0, 14, 59), -899, true, false, true},
                                                         {at(3, 0, 15, 1), -901, false, true, true}},
                                                        "03.03.2026 01:15:01"},
                                           // the break spans midnight: it is not over before its end on the next day
                                           TimelineCase{"BreakSpansMidnight",
                                                        at(2, 22, 50, 0),
                                                        "PeriodBreak='01:00:00', LongBreak='00:15:00'",
                                                        {{at(2, 23, 55, 0), -300, true, false, false},
                                                         {at(3, 0, 1, 0), -660, true, false, false},
                                                         {at(3, 0, 5, 0), -900, false, false, false},
                                                         {at(3, 0, 5, 1), -901, false, true, false}},
                                                        "03.03.2026 01:05:01"}),
                         [](const auto& info) { return std::string(info.param.name); });

class BreakTest : public TimeControlFixture {
protected:
    // extra is appended as is, so it must start with a comma; starting at 10:00 puts the break at
    // 11:00:00.
    void startWithBreak(const QString& extra = {})
    {
        setPolicy(QStringLiteral("EnableBreak=-1, PeriodBreak='01:00:00', LongBreak='00:15:00'%1").arg(extra));
        clock.setNow(at(2, 10, 0, 0));
        start();
    }
};

TEST_F(BreakTest, WithoutMessageThePolicyActionRunsAtEveryCheckOfTheBreak)
{
    // Without a message the policy action is requested at each check inside the break, each also
    // logging a break start, and no lock window appears; with Actions=0 the request is logOff.
    startWithBreak(QStringLiteral(", ShowMess=0, Actions=0"));
    advanceTo(at(2, 11, 0, 1));
    control->checkBreak();
    advanceTo(at(2, 11, 0, 2));
    control->checkBreak();
    EXPECT_EQ(session.requests, (QStringList{QStringLiteral("logOff"), QStringLiteral("logOff")}));
    EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), 2);
    EXPECT_FALSE(desktop.lockShown);
    EXPECT_FALSE(counting());
}

TEST_F(BreakTest, NoWarningWithoutShowAlert)
{
    // ShowAlert left out, so the 55-second warning stays hidden while the break itself still
    // locks.
    writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"BeepOnAlert_Checked\"=\"TRUE\""));
    startWithBreak(QStringLiteral(", ShowMess=-1"));
    advanceTo(at(2, 10, 59, 5));
    control->checkBreak();
    EXPECT_FALSE((desktop.warnings > 0));
    advanceTo(at(2, 11, 0, 1));
    control->checkBreak();
    EXPECT_TRUE(desktop.lockShown);
}

TEST_F(BreakTest, NoBreakWithoutEnableTime)
{
    // EnableTime=0 turns breaks off: half an hour past the due time nothing is shown or logged.
    startWithBreak(QStringLiteral(", EnableTime=0, ShowMess=-1"));
    advanceTo(at(2, 11, 30, 0));
    control->checkBreak();
    EXPECT_FALSE(desktop.lockShown);
    EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), 0);
    EXPECT_EQ(countEvents(logdb::kBreakEnd, logdb::kActionStart), 0);
}

TEST_F(BreakTest, ReloadDuringABreakStartsANewPeriodWithoutBreakEnd)
{
    startWithBreak(QStringLiteral(", ShowMess=-1"));
    advanceTo(at(2, 11, 5, 0));
    control->checkBreak();
    // Reload in the break at 11:05 starts a new period from that moment: no BREAK END is logged,
    // the following check adds no start, and BREAKSTART becomes 11:05 plus one hour.
    serv->Reload();
    control->checkBreak();
    EXPECT_EQ(countEvents(logdb::kBreakStart, logdb::kActionStart), 1);
    EXPECT_EQ(countEvents(logdb::kBreakEnd, logdb::kActionStart), 0);
    EXPECT_EQ(timeRowText(QStringLiteral("BREAKSTART")), QStringLiteral("02.03.2026 12:05:00"));
}

TEST_F(BreakTest, TimeRowChangedInTheLogDoesNotMoveTheBreak)
{
    // Deleted, far-future and unparsable rows all leave the break at 11:00:01, so the break time
    // is not read back from the log row.
    for (const char* damage : {"DELETE FROM TIMELOGING", "UPDATE TIMELOGING SET BREAKSTART='31.12.2099 00:00:00'",
                               "UPDATE TIMELOGING SET BREAKSTART='x', BREAKEND='y'"}) {
        startWithBreak(QStringLiteral(", ShowMess=-1"));
        dir.runSql(logPath(), QString::fromLatin1(damage));
        advanceTo(at(2, 11, 0, 1));
        control->checkBreak();
        EXPECT_TRUE(desktop.lockShown) << damage;
        // Reset by hand so the next pass checks for a fresh lock.
        desktop.lockShown = false;
    }
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(BreakTest, WallClockChangeNeitherSkipsNorDelaysTheBreak)
{
    struct Jump {
        const char* name;
        qint64 seconds;  // the wall clock moves (daylight-saving time, the user) half-way through
    };
    // The jump falls between two advances: 30 min plus 29:59 is 59:59 of work, so no break, and 2
    // s more passes the hour, so the break starts whichever way the clock moved.
    for (const Jump& jump : {Jump{"SpringForward", 3600}, Jump{"FallBack", -3600}}) {
        startWithBreak(QStringLiteral(", ShowMess=-1"));
        clock.advanceSeconds(30 * 60);
        // The wall clock jumps here; the expected results below ignore it.
        clock.setNow(clock.now().addSeconds(jump.seconds));
        clock.advanceSeconds(29 * 60 + 59);
        control->checkBreak();
        EXPECT_FALSE(desktop.lockShown) << jump.name << ": 59:59 of work";
        clock.advanceSeconds(2);
        control->checkBreak();
        EXPECT_TRUE(desktop.lockShown) << jump.name << ": after an hour of work";
        desktop.lockShown = false;
    }
}

}  // namespace
}  // namespace keldrin::test

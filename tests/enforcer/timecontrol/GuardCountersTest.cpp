// The enforcer counts from the larger of its own counters and those the guard
// publishes for the account, so a log the account reset or deleted changes no
// limit, and the tray and the guard agree.

#include "shared/timerules/GuardCounters.h"
#include "tests/enforcer/timecontrol/TimeControlFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace keldrin::test {
namespace {

const DateTime kFriday = DateTime::fromCivil(2026, 3, 6, 15, 0);

class GuardCountersTest : public TimeControlFixture {
protected:
    GuardCountersTest() { guardCounters = guardFolder.filePath(QStringLiteral("1001")); }

    void writeGuardCounters(const QByteArray& text)
    {
        QFile file(guardCounters);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // The guard's counters of Friday 6 March 2026 (its week from Monday 2 March).
    QByteArray guardsFriday(qint64 daySeconds, qint64 weekSeconds)
    {
        return timerules::guardCountersToText(
            {kFriday.datePart(), daySeconds, DateTime::fromCivil(2026, 3, 2), weekSeconds});
    }
    void setOwnCounters(const char* workInDay, qint64 workInWeek)
    {
        setTimeRow(QStringLiteral("WORKINDAY='%1', LASTWORKINDAY='2026-03-06', WORKINWEEK=%2, "
                                  "LASTWORKINWEEK='2026-03-06'")
                       .arg(QLatin1String(workInDay))
                       .arg(workInWeek));
    }

    QTemporaryDir guardFolder;
};

TEST_F(GuardCountersTest, TheLimitsJudgeTheLargerOfTheTwo)
{
    const struct {
        const char* name;
        const char* ownDay;
        QByteArray guard;
        bool locked;
    } cases[] = {
        {"TheGuardsLargerDay", "00:30", guardsFriday(2 * 3600 + 60, 0), true},
        {"TheGuardsLargerWeek", "00:30", guardsFriday(0, 10 * 3600 + 1), true},
        {"TheLogsLargerDay", "02:01", guardsFriday(60, 60), true},
        {"BothWithin", "00:30", guardsFriday(3600, 3600), false},
        {"TheGuardsOtherDayAndWeek", "00:30",
         timerules::guardCountersToText({DateTime::fromCivil(2026, 2, 27), 9999, DateTime::fromCivil(2026, 2, 23), 99999}),
         false},
        {"AnUnreadableGuardFile", "00:30", "day=garbage\n", false},
    };
    for (const auto& c : cases) {
        setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00', EnableWeek=-1, TotalWeek='10:00'"));
        clock.setNow(kFriday);
        start();
        serv.reset();  // the log's counters are set between two runs, where the next run takes them
        setOwnCounters(c.ownDay, 1800);
        writeGuardCounters(c.guard);
        start();
        session.requests.clear();
        control->checkLimits();
        EXPECT_EQ(!session.requests.isEmpty(), c.locked) << c.name;
    }
}

TEST_F(GuardCountersTest, CountingGoesOnFromTheGuardsLargerCounters)
{
    clock.setNow(kFriday);
    start();
    serv.reset();
    setOwnCounters("00:30", 1800);
    writeGuardCounters(guardsFriday(3600, 7200));
    start();
    clock.advanceSeconds(60);
    control->accountingTick();
    EXPECT_EQ(timeRow(QStringLiteral("WORKINDAY")).asDateTime().format(QStringLiteral("hh:nn:ss")),
              QStringLiteral("01:01:00"));
    EXPECT_EQ(timeRow(QStringLiteral("WORKINWEEK")).asInt(), 7260);
}

// The child deletes its log: the enforcer starts a new one from zero, and the
// guard's counters still hold the day's total.
TEST_F(GuardCountersTest, ADeletedLogChangesNoLimit)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='02:00'"));
    clock.setNow(kFriday);
    writeGuardCounters(guardsFriday(2 * 3600 + 60, 2 * 3600 + 60));
    start();
    setOwnCounters("02:01", 7260);
    serv.reset();
    ASSERT_TRUE(QFile::remove(logPath()));
    start();  // the next log-on makes a new log
    ASSERT_EQ(timeRow(QStringLiteral("WORKINDAY")).asDateTime().secondsOfDay(), 0);
    control->checkLimits();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
}

}  // namespace
}  // namespace keldrin::test

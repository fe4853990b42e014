// The chart's totals per day: internet time from the stretches, work time
// from the enforcer's runs less its breaks.

#include "config/stats/DailyTotals.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/config/stats/StatsTestSupport.h"

#include <gtest/gtest.h>

namespace keldrin::config {
namespace {

using test::at;

// The "Work time" table of events given oldest first (the list shows them newest first).
ReportTable workTime(const QList<std::pair<DateTime, QString>>& oldestFirst)
{
    ReportTable table{{{QStringLiteral("DATE"), ColumnKind::DateTime}, {QStringLiteral("MESSAGE"), ColumnKind::Text}},
                      {}};
    for (const auto& [when, message] : oldestFirst)
        table.rows.prepend({when.days(), message});
    return table;
}

QList<qint64> secondsOf(const QList<DayTotal>& totals)
{
    QList<qint64> seconds;
    for (const DayTotal& total : totals)
        seconds << total.seconds;
    return seconds;
}

TEST(DailyTotals, WorkTimeIsTheEnforcersRunsLessItsBreaksDayByDay)
{
    const QString started = logdb::kProgramStarted;
    const QString ended = logdb::kProgramTerminated;
    const QString breakStart = logdb::kBreakStart;
    const QString breakEnd = logdb::kBreakEnd;
    const struct {
        const char* name;
        QList<std::pair<DateTime, QString>> events;
        QList<qint64> expected;  // the 2nd, 3rd and 4th of March
    } cases[] = {
        {"a run", {{at(3, 2, 9, 0), started}, {at(3, 2, 10, 30), ended}}, {5400, 0, 0}},
        {"a reload goes on with the run",
         {{at(3, 2, 9, 0), started}, {at(3, 2, 9, 30), started}, {at(3, 2, 10, 0), ended}},
         {3600, 0, 0}},
        {"a break is not work",
         {{at(3, 2, 9, 0), started},
          {at(3, 2, 9, 10), breakStart},
          {at(3, 2, 9, 10, 1), breakStart},
          {at(3, 2, 9, 20), breakEnd},
          {at(3, 2, 10, 0), ended}},
         {3000, 0, 0}},
        {"a run over midnight counts on both days",
         {{at(3, 2, 23, 0), started}, {at(3, 3, 1, 0), ended}},
         {3600, 3600, 0}},
        {"a run without its end is counted to the end of its day",
         {{at(3, 2, 22, 0), started}, {at(3, 4, 9, 0), started}, {at(3, 4, 9, 15), ended}},
         {7200, 0, 900}},
        {"a run still going ends at the last event",
         {{at(3, 3, 8, 0), started}, {at(3, 3, 8, 45), breakStart}},
         {0, 2700, 0}},
        {"nothing", {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(secondsOf(dailyTotals(ReportKind::Logons, workTime(c.events), QDate(2026, 3, 2), QDate(2026, 3, 4))),
                  c.expected);
    }
}

TEST(DailyTotals, InternetTimeIsTheStretchesOfEachDay)
{
    const ReportTable stretches{
        {{QStringLiteral("DATE"), ColumnKind::Date}, {QStringLiteral("TIME"), ColumnKind::Duration}},
        {{test::dayOf(3, 4), qint64(60)}, {test::dayOf(3, 2), qint64(300)}, {test::dayOf(3, 2), qint64(45)}}};

    const QList<DayTotal> totals = dailyTotals(ReportKind::InetTime, stretches, QDate(2026, 3, 2), QDate(2026, 3, 4));

    EXPECT_EQ(totals, (QList<DayTotal>{{QDate(2026, 3, 2), 345}, {QDate(2026, 3, 3), 0}, {QDate(2026, 3, 4), 60}}));
    EXPECT_TRUE(dailyTotals(ReportKind::SiteRate, stretches, QDate(2026, 3, 2), QDate(2026, 3, 4)).isEmpty());
}

}  // namespace
}  // namespace keldrin::config

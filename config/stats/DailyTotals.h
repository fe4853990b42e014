#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportTable.h"

#include <QDate>
#include <QList>

namespace keldrin::config {

// Seconds per day of a period, for the chart below the list.
struct DayTotal {
    QDate day;
    qint64 seconds = 0;
    friend bool operator==(const DayTotal&, const DayTotal&) = default;
};

// Whether a report has a chart: "Internet time by days" and "Work time".
bool hasDailyChart(ReportKind kind);

// One total for every day from `from` to `to`, taken from the report's table
// as the list shows it:
// - "Internet time by days": the stretches' lengths summed by their day;
// - "Work time": the time the enforcer ran, from each "PROGRAM STARTED" to
//   its "PROGRAM TERMINATED" (a further "PROGRAM STARTED" in between is a
//   reload and goes on with the same run; one on a later day means the run
//   ended without its row, and it is counted to the end of its last day),
//   less the breaks ("BREAK START" to "BREAK END"), split at midnight; a run
//   still going at the last event ends there.
// Empty for the other reports. Rows whose values are not of their column's
// kind are left out.
QList<DayTotal> dailyTotals(ReportKind kind, const ReportTable& table, const QDate& from, const QDate& to);

}  // namespace keldrin::config

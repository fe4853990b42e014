#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportTable.h"
#include "platform/DateTime.h"

#include <QStringList>

namespace keldrin {
class Connection;
}

namespace keldrin::config {

// The period's bounds as bound to `datetimeB` and `datetimeE`: midnight of
// the first day, and the last value before midnight after the last day, so
// every record of the last day falls inside ("datetime <= :datetimeE").
DateTime periodBegin(const QDate& from);
DateTime periodEnd(const QDate& to);

// Runs a query report (any kind but RecentDocs) on an open log connection:
// the report's SQL text with `username` = the request's account and the
// period bound, one column per field of the result, captioned with the
// field's name. Rows: for "Internet time by days" one per stretch of use
// (InternetStretches); for the others one per record, the first field in its
// column's kind, the second as text (a program's path as its file name).
// Throws DatabaseError with the engine's message (missing table, closed or
// damaged file).
ReportTable runLogReport(Connection& log, const ReportRequest& request);

// Adds the indexes the reports read by (account and date-time of each table)
// where the log lacks them, one statement each, and returns the names it
// made. Rows are never touched. Throws DatabaseError when one cannot be made
// (the log busy, a table missing); those made before stay.
QStringList addReportIndexes(Connection& log);

}  // namespace keldrin::config

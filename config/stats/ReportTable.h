#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <variant>

namespace keldrin::config {

// How the values of a report column are read and shown.
enum class ColumnKind {
    Text,
    Integer,  // a count
    DateTime,  // a day number (days since 30 December 1899, local time)
    Date,  // a day number at midnight
    Duration  // whole seconds
};

// One cell: nothing (a NULL of the log), a number of its column's kind
// (qint64 for Integer and Duration, double for DateTime and Date), or a text.
// A text may stand in any column: a value the log holds as text that is no
// number stays as it was stored.
using ReportValue = std::variant<std::monostate, qint64, double, QString>;

struct ReportColumn {
    QString caption;
    ColumnKind kind = ColumnKind::Text;
    friend bool operator==(const ReportColumn&, const ReportColumn&) = default;
};

// What a report shows: its columns and rows, the rows in the order shown.
// The list, the exporters and the command line all take this one table.
struct ReportTable {
    QList<ReportColumn> columns;
    QList<QList<ReportValue>> rows;  // each row has one value per column
    friend bool operator==(const ReportTable&, const ReportTable&) = default;
};

// The text the list shows for a value: integers in digits, dates in the
// locale's short date format, date-times as that date and the time of day
// "HH:mm:ss", durations "hh:mm:ss" (hours beyond 99 take more digits),
// texts as they are, nothing as the empty text.
QString displayText(const ReportValue& value, ColumnKind kind, const QLocale& locale = QLocale());
// The same in fixed forms for files read by programs: "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss", "hh:mm:ss".
QString isoText(const ReportValue& value, ColumnKind kind);
// "hh:mm:ss" of a number of seconds (negative ones with a leading "-").
QString durationText(qint64 seconds);

}  // namespace keldrin::config

#include "config/stats/DailyTotals.h"

#include "platform/DateTime.h"
#include "shared/LogDatabaseFormat.h"

#include <QMap>

#include <algorithm>

namespace keldrin::config {

namespace {

// The value of a row's column when it is of type T.
template <typename T>
const T* cellOf(const QList<ReportValue>& row, qsizetype column)
{
    return column < row.size() ? std::get_if<T>(&row.at(column)) : nullptr;
}

// Adds the span [begin, end) to the days it covers.
void addSpan(QMap<QDate, qint64>& totals, DateTime begin, const DateTime& end, qint64 sign = 1)
{
    while (begin < end) {
        const DateTime midnight = DateTime(begin.datePart().days() + 1.0);
        const DateTime stop = std::min(end, midnight);
        totals[begin.date()] += sign * ((stop.totalMilliseconds() - begin.totalMilliseconds()) / 1000);
        begin = stop;
    }
}

// The end of the day of `at`: the next midnight.
DateTime endOfDay(const DateTime& at)
{
    return DateTime(at.datePart().days() + 1.0);
}

void addWorkTime(QMap<QDate, qint64>& totals, const ReportTable& table)
{
    struct Event {
        DateTime at;
        QString message;
    };
    QList<Event> events;  // oldest first
    for (auto row = table.rows.crbegin(); row != table.rows.crend(); ++row) {
        const auto* days = cellOf<double>(*row, 0);
        const auto* message = cellOf<QString>(*row, 1);
        if (days && message)
            events.append({DateTime(*days), *message});
    }
    std::optional<DateTime> runStart;
    std::optional<DateTime> breakStart;
    for (const Event& event : events) {
        if (runStart && !breakStart && event.message == logdb::kBreakStart)
            breakStart = event.at;
        else if (breakStart && event.message == logdb::kBreakEnd) {
            addSpan(totals, *breakStart, event.at, -1);
            breakStart.reset();
        } else if (event.message == logdb::kProgramStarted) {
            if (runStart && event.at.date() != runStart->date()) {
                // Started again on a later day without an end: the run ended that day.
                addSpan(totals, *runStart, endOfDay(*runStart));
                runStart = event.at;
            } else if (!runStart) {
                runStart = event.at;
            }
            if (breakStart) {
                addSpan(totals, *breakStart, event.at, -1);
                breakStart.reset();
            }
        } else if (runStart && event.message == logdb::kProgramTerminated) {
            if (breakStart)
                addSpan(totals, *breakStart, event.at, -1);
            breakStart.reset();
            addSpan(totals, *runStart, event.at);
            runStart.reset();
        }
    }
    if (runStart && !events.isEmpty()) {
        if (breakStart)
            addSpan(totals, *breakStart, events.last().at, -1);
        addSpan(totals, *runStart, events.last().at);
    }
}

}  // namespace

bool hasDailyChart(ReportKind kind)
{
    return kind == ReportKind::InetTime || kind == ReportKind::Logons;
}

QList<DayTotal> dailyTotals(ReportKind kind, const ReportTable& table, const QDate& from, const QDate& to)
{
    if (!hasDailyChart(kind) || !from.isValid() || !to.isValid())
        return {};
    QMap<QDate, qint64> totals;
    if (kind == ReportKind::InetTime) {
        for (const QList<ReportValue>& row : table.rows) {
            const auto* days = cellOf<double>(row, 0);
            const auto* seconds = cellOf<qint64>(row, 1);
            if (days && seconds)
                totals[DateTime(*days).date()] += *seconds;
        }
    } else {
        addWorkTime(totals, table);
    }
    QList<DayTotal> days;
    for (QDate day = from; day <= to; day = day.addDays(1))
        days.append({day, std::max<qint64>(0, totals.value(day))});
    return days;
}

}  // namespace keldrin::config

#include "config/stats/LogReports.h"

#include "config/stats/InternetStretches.h"
#include "platform/FileNamePart.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"

#include <cmath>

namespace keldrin::config {

namespace {

// The indexes of the reports; the log template holds the same.
struct ReportIndex {
    const char* name;
    const char* definition;
};
constexpr ReportIndex kReportIndexes[] = {
    {"INETLOG_USERNAME_DATETIME", "INETLOG (USERNAME, [DATETIME])"},
    {"APPLICATIONS_USERNAME_STARTTIME", "APPLICATIONS (USERNAME, STARTTIME)"},
    {"mainlogbase_USERNAME_DATETIME", "mainlogbase (USERNAME, [DATETIME])"},
};

// The kinds of the two columns of a query report.
std::pair<ColumnKind, ColumnKind> columnKinds(ReportKind kind)
{
    switch (kind) {
    case ReportKind::SiteRate:
    case ReportKind::MostRecentApp:
        return {ColumnKind::Integer, ColumnKind::Text};
    case ReportKind::InetTime:
        return {ColumnKind::Date, ColumnKind::Duration};
    case ReportKind::AppWorkTime:
        return {ColumnKind::Duration, ColumnKind::Text};
    case ReportKind::Logons:
        return {ColumnKind::DateTime, ColumnKind::Text};
    case ReportKind::RecentDocs:
        break;
    }
    return {ColumnKind::Text, ColumnKind::Text};
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A field's value in its column's kind; a text that is no value of that kind
// stays the text it is.
ReportValue valueOf(const Field& field, ColumnKind kind)
{
    if (field.isNull())
        return std::monostate{};
    const QVariant& raw = field.raw();
    switch (kind) {
    case ColumnKind::Integer:
        if (isNumber(raw))
            return field.asInt();
        break;
    case ColumnKind::DateTime:
    case ColumnKind::Date:
        if (isNumber(raw))
            return raw.toDouble();
        if (const std::optional<DateTime> parsed = DateTime::parse(field.asText()))
            return parsed->days();
        break;
    case ColumnKind::Duration:
        // A date-time whose time of day (and whole days beyond) is the length.
        if (isNumber(raw))
            return static_cast<qint64>(std::llround(raw.toDouble() * 86400.0));
        if (const std::optional<DateTime> parsed = DateTime::parse(field.asText()))
            return static_cast<qint64>(std::llround(parsed->days() * 86400.0));
        break;
    case ColumnKind::Text:
        break;
    }
    return field.asText();
}

// Program columns show the program's file name; site names and messages are
// shown whole (a host may hold ":", as an IPv6 address does).
bool showsFileName(ReportKind kind)
{
    return kind == ReportKind::MostRecentApp || kind == ReportKind::AppWorkTime;
}

}  // namespace

DateTime periodBegin(const QDate& from)
{
    return DateTime::fromCivil(from.year(), from.month(), from.day());
}

DateTime periodEnd(const QDate& to)
{
    return DateTime(std::nextafter(periodBegin(to.addDays(1)).days(), -INFINITY));
}

ReportTable runLogReport(Connection& log, const ReportRequest& request)
{
    Query query(log, reportSql(request.kind));
    query.setParam(QStringLiteral("username"), request.account);
    query.setParam(QStringLiteral("datetimeB"), periodBegin(request.from));
    query.setParam(QStringLiteral("datetimeE"), periodEnd(request.to));
    query.open();

    ReportTable table;
    const auto [firstKind, secondKind] = columnKinds(request.kind);
    const QStringList& names = query.fieldNames();
    for (qsizetype c = 0; c < names.size(); ++c)
        table.columns.append({names.at(c), c == 0 ? firstKind : c == 1 ? secondKind : ColumnKind::Text});

    if (request.kind == ReportKind::InetTime) {
        QList<DateTime> times;
        times.reserve(query.rowCount());
        for (query.first(); !query.eof(); query.next())
            times.append(query.field(0).asDateTime());
        const QList<InternetStretch> stretches = internetStretches(times);
        table.rows.reserve(stretches.size());
        for (const InternetStretch& stretch : stretches)
            table.rows.append({periodBegin(stretch.day).days(), stretch.seconds});
        return table;
    }

    table.rows.reserve(query.rowCount());
    for (query.first(); !query.eof(); query.next()) {
        QList<ReportValue> row;
        row.reserve(table.columns.size());
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            ReportValue value = valueOf(query.field(static_cast<int>(c)), table.columns.at(c).kind);
            if (c == 1 && showsFileName(request.kind))
                if (auto* text = std::get_if<QString>(&value))
                    *text = fileNamePart(*text);
            row.append(std::move(value));
        }
        table.rows.append(std::move(row));
    }
    return table;
}

QStringList addReportIndexes(Connection& log)
{
    Query existing(log, QStringLiteral("select name from sqlite_master where type = 'index'"));
    existing.open();
    QStringList present;
    for (existing.first(); !existing.eof(); existing.next())
        present << existing.field(0).asText();

    QStringList made;
    for (const ReportIndex& index : kReportIndexes) {
        const QString name = QString::fromLatin1(index.name);
        if (present.contains(name, Qt::CaseInsensitive))
            continue;
        log.executeScript(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2").arg(name, QLatin1String(index.definition)));
        made << name;
    }
    return made;
}

}  // namespace keldrin::config

#include "platform/database/TemplateBuilder.h"

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"

#include <QFile>

#include <sqlite3.h>

#include <cstdio>

namespace keldrin {

namespace {

// A template build runs no statement that asks for today.
class DayZeroClock final : public Clock {
public:
    DateTime now() const override { return DateTime(); }
    std::int64_t monotonicMs() const override { return 0; }
};

QString quotedName(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A SELECT with one row and one column `v`: the day number of the text in
// `valueSql`, or NULL when it is none of the accepted forms. It works in steps,
// each a subquery over the previous one: trim (c), the date in ISO order (d,
// day zero for a time alone), the time text after it (s), a leading zero for a
// one-digit hour, the full "hh:mm:ss" (t), the value day + seconds / 86400.0
// as DateTime computes it. "LIMIT 1 OFFSET 0" keeps SQLite from flattening the
// steps into one expression: flattened, every use of a column would copy the
// whole step below it, and a statement writing a table with several date-time
// columns would compile to megabytes.
QString conversionSql(const QString& valueSql)
{
    const QString step = QStringLiteral(" LIMIT 1 OFFSET 0");
    const QString trimmed = QStringLiteral("SELECT trim(%1) AS c").arg(valueSql) + step;
    const QString date =
        QStringLiteral("SELECT c, CASE"
                       " WHEN c GLOB '[0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]*'"
                       " THEN substr(c, 7, 4) || '-' || substr(c, 4, 2) || '-' || substr(c, 1, 2)"
                       " WHEN c GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN substr(c, 1, 10) END AS d"
                       " FROM (%1)")
            .arg(trimmed)
        + step;
    const QString timeText =
        QStringLiteral(
            "SELECT coalesce(d, '1899-12-30') AS d, CASE WHEN d IS NULL THEN c WHEN length(c) = 10 THEN '00:00:00'"
            " WHEN substr(c, 11, 1) = ' ' THEN substr(c, 12) END AS s FROM (%1)")
            .arg(date)
        + step;
    const QString twoDigitHour =
        QStringLiteral("SELECT d, CASE WHEN s GLOB '[0-9]:*' THEN '0' || s ELSE s END AS s FROM (%1)").arg(timeText)
        + step;
    const QString fullTime = QStringLiteral("SELECT d, CASE WHEN s GLOB '[0-9][0-9]:[0-5][0-9]' THEN s || ':00'"
                                            " WHEN s GLOB '[0-9][0-9]:[0-5][0-9]:[0-5][0-9]' THEN s END AS t FROM (%1)")
                                 .arg(twoDigitHour)
        + step;
    return QStringLiteral("SELECT CASE WHEN substr(t, 1, 2) < '24' AND date(julianday(d)) = d"
                          " THEN (julianday(d) - 2415018.5)"
                          " + (substr(t, 1, 2) * 3600 + substr(t, 4, 2) * 60 + substr(t, 7, 2)) / 86400.0 END AS v"
                          " FROM (%1)")
        .arg(fullTime);
}

}  // namespace

QString dateTimeTriggersSql(const QString& table, const QString& column)
{
    const QString value = QStringLiteral("NEW.") + quotedName(column);
    // The value is converted once, and the row is rewritten only when the
    // text was one of the accepted forms.
    const QString body = QStringLiteral(" WHEN typeof(%1) = 'text'\n"
                                        "BEGIN UPDATE %2 SET %3 = converted.v FROM (%4) AS converted"
                                        " WHERE %2.rowid = NEW.rowid AND converted.v IS NOT NULL; END;\n")
                             .arg(value, quotedName(table), quotedName(column), conversionSql(value));
    const QString name = table + QLatin1Char('_') + column + QStringLiteral("_datetime_");
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2")
               .arg(quotedName(name + QStringLiteral("insert")), quotedName(table))
        + body
        + QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
              .arg(quotedName(name + QStringLiteral("update")), quotedName(column), quotedName(table))
        + body;
}

void addDateTimeTriggers(Connection& connection)
{
    Query tables(
        connection,
        QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite!_%' escape '!'"));
    Query columns(connection, QStringLiteral("select name, type from pragma_table_info(:table)"));
    tables.open();
    QString script;
    for (; !tables.eof(); tables.next()) {
        const QString table = tables.field(0).asText();
        columns.setParam(QStringLiteral("table"), table);
        columns.open();
        for (; !columns.eof(); columns.next()) {
            if (columns.field(1).asText().trimmed().compare(QLatin1StringView("DATETIME"), Qt::CaseInsensitive) == 0)
                script += dateTimeTriggersSql(table, columns.field(0).asText());
        }
    }
    if (!script.isEmpty())
        connection.executeScript(script);
}

void buildTemplate(const QString& schemaSql, const QString& targetPath)
{
    const QString building = targetPath + QStringLiteral(".building");
    const QByteArray buildingName = QFile::encodeName(building);
    QFile::remove(building);
    try {
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(buildingName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw DatabaseError("cannot create " + building.toStdString() + ": " + message, rc);

        const DayZeroClock clock;
        Connection connection(clock);
        connection.open(QStringLiteral("Data Source=") + quotedName(building), OpenMode::ReadWrite);
        connection.begin();
        connection.executeScript(schemaSql);
        addDateTimeTriggers(connection);
        connection.commit();
        connection.close();
        if (std::rename(buildingName.constData(), QFile::encodeName(targetPath).constData()) != 0)
            throw DatabaseError("cannot replace " + targetPath.toStdString());
    } catch (...) {
        QFile::remove(building);
        throw;
    }
}

}  // namespace keldrin

#include "platform/database/TemplateBuilder.h"

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"

#include <QFile>
#include <QList>

#include <sqlite3.h>

#include <cstdio>
#include <utility>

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

// The texts the triggers accept, as GLOB patterns over the trimmed text `c`,
// each with the expression that turns it into "yyyy-mm-dd hh:mm:ss".
QString normalizedSql()
{
    const QString minutes = QStringLiteral("[0-5][0-9]");
    // time form -> how its text `s` becomes "hh:mm:ss"
    const QList<std::pair<QString, QString>> times = {
        {QStringLiteral("[0-9]:") + minutes, QStringLiteral("'0' || %1 || ':00'")},
        {QStringLiteral("[0-9][0-9]:") + minutes, QStringLiteral("%1 || ':00'")},
        {QStringLiteral("[0-9]:") + minutes + QLatin1Char(':') + minutes, QStringLiteral("'0' || %1")},
        {QStringLiteral("[0-9][0-9]:") + minutes + QLatin1Char(':') + minutes, QStringLiteral("%1")},
    };
    struct DateForm {
        QString glob;  // empty for a time alone
        QString isoDate;
        int length;
    };
    const QList<DateForm> dates = {
        {QString(), QStringLiteral("'1899-12-30'"), 0},
        {QStringLiteral("[0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]"),
         QStringLiteral("substr(c, 7, 4) || '-' || substr(c, 4, 2) || '-' || substr(c, 1, 2)"), 10},
        {QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]"), QStringLiteral("substr(c, 1, 10)"), 10},
    };

    QString sql = QStringLiteral("CASE");
    for (const DateForm& date : dates) {
        if (!date.glob.isEmpty())
            sql += QStringLiteral(" WHEN c GLOB '%1' THEN %2 || ' 00:00:00'").arg(date.glob, date.isoDate);
        const QString separator = date.glob.isEmpty() ? QString() : QStringLiteral(" ");
        const QString timeText =
            date.length == 0 ? QStringLiteral("c") : QStringLiteral("substr(c, %1)").arg(date.length + 2);
        for (const auto& [glob, toFullTime] : times)
            sql += QStringLiteral(" WHEN c GLOB '%1' THEN %2 || ' ' || %3")
                       .arg(date.glob + separator + glob, date.isoDate, toFullTime.arg(timeText));
    }
    return sql + QStringLiteral(" END");
}

// The day number of the text in `valueSql`, or NULL when it is none of the
// accepted forms. Computed as day + seconds / 86400.0, as DateTime does.
QString conversionSql(const QString& valueSql)
{
    return QStringLiteral(
               "(SELECT CASE WHEN date(julianday(substr(n, 1, 10))) = substr(n, 1, 10) AND substr(n, 12, 2) < '24'"
               " THEN (julianday(substr(n, 1, 10)) - 2415018.5)"
               " + (substr(n, 12, 2) * 3600 + substr(n, 15, 2) * 60 + substr(n, 18, 2)) / 86400.0 END"
               " FROM (SELECT %1 AS n FROM (SELECT trim(%2) AS c)))")
        .arg(normalizedSql(), valueSql);
}

}  // namespace

QString dateTimeTriggersSql(const QString& table, const QString& column)
{
    const QString value = QStringLiteral("NEW.") + quotedName(column);
    const QString conversion = conversionSql(value);
    const QString body = QStringLiteral(" WHEN typeof(%1) = 'text' AND %2 IS NOT NULL\n"
                                        "BEGIN UPDATE %3 SET %4 = %2 WHERE rowid = NEW.rowid; END;\n")
                             .arg(value, conversion, quotedName(table), quotedName(column));
    const QString name = table + QLatin1Char('_') + column + QStringLiteral("_datetime_");
    return QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2").arg(quotedName(name + QStringLiteral("insert")),
                                                                      quotedName(table))
           + body
           + QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
                 .arg(quotedName(name + QStringLiteral("update")), quotedName(column), quotedName(table))
           + body;
}

void addDateTimeTriggers(Connection& connection)
{
    Query tables(connection, QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite!_%' escape '!'"));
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
        const int rc = sqlite3_open_v2(buildingName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw DatabaseError("cannot create " + building.toStdString() + ": " + message, rc);

        const DayZeroClock clock;
        Connection connection(clock);
        QString quotedPath = building;
        quotedPath.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        connection.open(QStringLiteral("Data Source=\"%1\"").arg(quotedPath), OpenMode::ReadWrite);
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

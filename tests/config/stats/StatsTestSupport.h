/*
 * Helpers for statistics tests: printers that render texts, text lists and report values readably,
 * a log database built from the program folder's template, and shorthands for moments and days in
 * 2026. StatsLog owns its temporary folder, fake clock and open connection. Rows written through
 * site, program and event therefore land in a real log file, which the report code under test can
 * then read from path().
 */
#pragma once

#include "config/stats/ReportTable.h"
#include "platform/DateTime.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>

namespace keldrin::config {

// Quotes the text, so empty and space-padded values stay visible in output.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

// Joins the entries with " | " inside braces, so the boundaries between entries stay visible.
inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '{' << value.join(QStringLiteral(" | ")).toStdString() << '}';
}

// Integers print as numbers and doubles as the ISO date-time they stand for, followed by the raw
// day count. Texts print quoted, and the remaining alternative prints as null.
inline void PrintTo(const ReportValue& value, std::ostream* os)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        *os << *integer;
    else if (const auto* real = std::get_if<double>(&value))
        *os << DateTime(*real).toQDateTime().toString(Qt::ISODate).toStdString() << " (" << *real << ")";
    else if (const auto* text = std::get_if<QString>(&value))
        *os << '"' << text->toStdString() << '"';
    else
        *os << "null";
}

}  // namespace keldrin::config

namespace keldrin::test {

// An account's log made from the template in a temporary program folder,
// written with the enforcer's own statements.
class StatsLog {
public:
    // Members are built in declaration order, so folder_ and clock_ exist before path_ and
    // connection_ use them. A failed template copy marks the test failed but still goes on to open
    // the connection.
    explicit StatsLog(const QString& account = QStringLiteral("kid"))
        : path_(logdb::userLogPath(folder_.path(), account)), connection_(clock_)
    {
        if (!QFile::copy(logdb::templatePath(folder_.path()), path_))
            ADD_FAILURE() << "cannot copy the log template";
        // Opened read-write with a WAL journal, so rows can be inserted while a report reads the
        // same file.
        connection_.open(logdb::connectionText(path_), OpenMode::ReadWrite, JournalMode::Wal);
    }

    // Logs one allowed visit of `site` by `account`, with a fixed traffic of 100 and an empty EXE
    // and TOTALTIME.
    void site(const QString& account, const DateTime& at, const QString& site)
    {
        Query q(connection_, logdb::InsInternet);
        q.setParam(QStringLiteral("USERNAME"), account);
        q.setParam(QStringLiteral("DATETIME"), at);
        q.setParam(QStringLiteral("EXE"), QString());
        q.setParam(QStringLiteral("SITE"), site);
        q.setParam(QStringLiteral("ACCESS"), QStringLiteral("ALLOWED"));
        q.setParam(QStringLiteral("TRAFFIC"), qint64(100));
        q.setParam(QStringLiteral("TOTALTIME"), QString());
        q.execute();
    }
    // A program run; an end of day zero leaves ENDTIME and WORKTIME empty (still running).
    void program(const QString& account, const QString& path, const DateTime& start, const DateTime& end = {})
    {
        Query q(connection_, logdb::InsApp);
        q.setParam(QStringLiteral("USERNAME"), account);
        q.setParam(QStringLiteral("APPNAME"), path);
        q.setParam(QStringLiteral("STARTTIME"), start);
        // DateTime counts days, so zero means the default `end`. For example, a start at 9:00 and
        // an end at 10:30 give a WORKTIME of 1.5/24 = 0.0625 days.
        const bool ended = end.days() != 0;
        q.setParam(QStringLiteral("ENDTIME"), ended ? SqlValue(end) : SqlValue());
        q.setParam(QStringLiteral("WORKTIME"), ended ? SqlValue(DateTime(end.days() - start.days())) : SqlValue());
        q.execute();
    }
    // Logs `message` for `account` with the START action.
    void event(const QString& account, const DateTime& at, const QString& message)
    {
        Query q(connection_, logdb::Loging);
        q.setParam(QStringLiteral("USERNAME"), account);
        q.setParam(QStringLiteral("DATETIME"), at);
        q.setParam(QStringLiteral("MESSAGE"), message);
        q.setParam(QStringLiteral("ACTION"), QStringLiteral("START"));
        q.execute();
    }

    const QString& path() const { return path_; }
    const TempProgramFolder& folder() const { return folder_; }
    Connection& connection() { return connection_; }
    const FakeClock& clock() const { return clock_; }

private:
    TempProgramFolder folder_;
    FakeClock clock_;
    QString path_;
    Connection connection_;
};

// Every moment these helpers make falls in 2026.
inline DateTime at(int month, int day, int hour, int minute, int second = 0)
{
    return DateTime::fromCivil(2026, month, day, hour, minute, second);
}

// The day count of a 2026 date, held as the double a report value carries, for comparing with Date
// cells of report rows.
inline config::ReportValue dayOf(int month, int day)
{
    return DateTime::fromCivil(2026, month, day).days();
}

}  // namespace keldrin::test

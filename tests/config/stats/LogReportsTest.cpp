// The five log reports against a log written with the enforcer's statements:
// the period with its whole end day, the account, captions from the field
// names, program file names, the stretches of internet use; the indexes a
// log gets; readers that never see half-written rows; logs that cannot be read.

#include "config/stats/LogReports.h"
#include "config/stats/ReportReader.h"
#include "platform/database/DatabaseError.h"
#include "tests/config/stats/StatsTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

namespace keldrin::config {
namespace {

using test::at;
using test::dayOf;

ReportTable table(QList<ReportColumn> columns, QList<QList<ReportValue>> rows)
{
    return {std::move(columns), std::move(rows)};
}

class LogReportsTest : public ::testing::Test {
protected:
    LogReportsTest()
    {
        const QString kid = QStringLiteral("kid");
        const QString other = QStringLiteral("other");
        // Sites: the first and the last moment of the period, a stretch of
        // three visits, one visit of another account, one before and one after.
        log.site(kid, at(3, 2, 0, 0), QStringLiteral("a.test"));
        log.site(kid, at(3, 2, 12, 0), QStringLiteral("b.test"));
        log.site(kid, at(3, 3, 10, 0), QStringLiteral("b.test"));
        log.site(kid, at(3, 3, 10, 5), QStringLiteral("a.test"));
        log.site(kid, at(3, 3, 10, 20), QStringLiteral("2001:db8::1"));
        log.site(kid, at(3, 4, 23, 59, 59), QStringLiteral("a.test"));
        log.site(other, at(3, 3, 11, 0), QStringLiteral("b.test"));
        log.site(kid, at(3, 1, 23, 59, 59), QStringLiteral("b.test"));
        log.site(kid, at(3, 5, 0, 0), QStringLiteral("b.test"));
        // Programs by full path; the last one still runs.
        log.program(kid, QStringLiteral("/usr/bin/xterm"), at(3, 2, 9, 0), at(3, 2, 9, 30));
        log.program(kid, QStringLiteral("/usr/lib/firefox/firefox"), at(3, 3, 10, 0), at(3, 3, 12, 0, 5));
        log.program(kid, QStringLiteral("/usr/bin/xterm"), at(3, 4, 8, 0));
        log.program(other, QStringLiteral("/usr/bin/gimp"), at(3, 3, 8, 0), at(3, 3, 9, 0));
        log.program(kid, QStringLiteral("/usr/bin/gimp"), at(3, 5, 1, 0), at(3, 5, 2, 0));
        // Events of the enforcer.
        log.event(kid, at(3, 2, 8, 59, 59), QStringLiteral("PROGRAM STARTED"));
        log.event(kid, at(3, 2, 17, 0), QStringLiteral("PROGRAM TERMINATED"));
        log.event(kid, at(3, 3, 9, 0), QStringLiteral("BREAK START"));
        log.event(other, at(3, 3, 9, 0), QStringLiteral("PROGRAM STARTED"));
    }

    ReportTable read(ReportKind kind, QDate from = QDate(2026, 3, 2), QDate to = QDate(2026, 3, 4))
    {
        return readReport({kind, QStringLiteral("kid"), from, to}, {log.path(), {}}, log.clock());
    }

    test::StatsLog log;
};

TEST_F(LogReportsTest, EachReportShowsTheAccountsRecordsOfTheWholePeriod)
{
    const ReportColumn visits{QStringLiteral("Visits"), ColumnKind::Integer};
    const ReportColumn site{QStringLiteral("SITE"), ColumnKind::Text};
    const ReportColumn application{QStringLiteral("Application"), ColumnKind::Text};
    const struct {
        const char* name;
        ReportKind kind;
        QDate from, to;
        ReportTable expected;
    } cases[] = {
        {"sites: most visited first, first and last second of the period in, a host with colons whole",
         ReportKind::SiteRate, QDate(2026, 3, 2), QDate(2026, 3, 4),
         table({visits, site},
               {{qint64(3), QStringLiteral("a.test")},
                {qint64(2), QStringLiteral("b.test")},
                {qint64(1), QStringLiteral("2001:db8::1")}})},
        {"a one-day period holds that whole day", ReportKind::SiteRate, QDate(2026, 3, 4), QDate(2026, 3, 4),
         table({visits, site}, {{qint64(1), QStringLiteral("a.test")}})},
        {"internet time: one row per stretch, newest first, dated by the stretch's day", ReportKind::InetTime,
         QDate(2026, 3, 2), QDate(2026, 3, 4),
         table({{QStringLiteral("DATE"), ColumnKind::Date}, {QStringLiteral("TIME"), ColumnKind::Duration}},
               {{dayOf(3, 4), qint64(0)},
                {dayOf(3, 3), qint64(0)},
                {dayOf(3, 3), qint64(300)},
                {dayOf(3, 2), qint64(0)},
                {dayOf(3, 2), qint64(0)}})},
        {"programs: most often started first, by file name", ReportKind::MostRecentApp, QDate(2026, 3, 2),
         QDate(2026, 3, 4),
         table({{QStringLiteral("Count"), ColumnKind::Integer}, application},
               {{qint64(2), QStringLiteral("xterm")}, {qint64(1), QStringLiteral("firefox")}})},
        {"programs time: latest start first, a running program without a time", ReportKind::AppWorkTime,
         QDate(2026, 3, 2), QDate(2026, 3, 4),
         table({{QStringLiteral("Time"), ColumnKind::Duration}, application},
               {{std::monostate{}, QStringLiteral("xterm")},
                {qint64(2 * 3600 + 5), QStringLiteral("firefox")},
                {qint64(1800), QStringLiteral("xterm")}})},
        {"work time: the events, latest first", ReportKind::Logons, QDate(2026, 3, 2), QDate(2026, 3, 4),
         table({{QStringLiteral("DATE"), ColumnKind::DateTime}, {QStringLiteral("MESSAGE"), ColumnKind::Text}},
               {{at(3, 3, 9, 0).days(), QStringLiteral("BREAK START")},
                {at(3, 2, 17, 0).days(), QStringLiteral("PROGRAM TERMINATED")},
                {at(3, 2, 8, 59, 59).days(), QStringLiteral("PROGRAM STARTED")}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportTable actual = read(c.kind, c.from, c.to);
        EXPECT_EQ(actual.columns, c.expected.columns);
        EXPECT_EQ(actual.rows, c.expected.rows);
    }
}

TEST(LogReports, AnEmptyResultKeepsItsCaptions)
{
    test::StatsLog log;
    for (ReportKind kind : kAllReports) {
        if (kind == ReportKind::RecentDocs)
            continue;
        SCOPED_TRACE(reportKey(kind).toStdString());
        const ReportTable result = readReport({kind, QStringLiteral("kid"), QDate(2026, 3, 1), QDate(2026, 3, 31)},
                                              {log.path(), {}}, log.clock());
        EXPECT_EQ(result.columns.size(), 2);
        EXPECT_TRUE(result.rows.isEmpty());
    }
}

TEST(LogReports, APeriodEndsJustBeforeTheNextMidnight)
{
    const DateTime end = periodEnd(QDate(2026, 3, 4));
    EXPECT_LT(at(3, 4, 23, 59, 59).addMilliseconds(999), end);
    EXPECT_LT(end, DateTime::fromCivil(2026, 3, 5));
    EXPECT_EQ(periodBegin(QDate(2026, 3, 2)), DateTime::fromCivil(2026, 3, 2));
}

TEST(LogReports, ALogWithoutTheIndexesGetsThemAndKeepsEveryRow)
{
    test::StatsLog log;
    EXPECT_EQ(addReportIndexes(log.connection()), QStringList()) << "the template lacks a report index";

    log.folder().runSql(log.path(),
                        QStringLiteral("DROP INDEX INETLOG_USERNAME_DATETIME; "
                                       "DROP INDEX APPLICATIONS_USERNAME_STARTTIME; "
                                       "DROP INDEX mainlogbase_USERNAME_DATETIME;"));
    for (int minute = 0; minute < 30; ++minute)
        log.site(QStringLiteral("kid"), at(3, 3, 10, minute), QStringLiteral("a.test"));
    const ReportRequest sites{ReportKind::SiteRate, QStringLiteral("kid"), QDate(2026, 3, 3), QDate(2026, 3, 3)};

    const ReportTable first = readReport(sites, {log.path(), {}}, log.clock());

    EXPECT_EQ(first.rows, (QList<QList<ReportValue>>{{qint64(30), QStringLiteral("a.test")}}));
    EXPECT_EQ(addReportIndexes(log.connection()), QStringList());
    EXPECT_EQ(readReport(sites, {log.path(), {}}, log.clock()), first);
}

TEST(LogReports, AReaderSeesOnlyCommittedRowsAndNeverWaitsForTheWriter)
{
    test::StatsLog log;
    log.site(QStringLiteral("kid"), at(3, 3, 10, 0), QStringLiteral("a.test"));
    log.connection().begin();
    log.site(QStringLiteral("kid"), at(3, 3, 10, 1), QStringLiteral("half.test"));
    const ReportRequest sites{ReportKind::SiteRate, QStringLiteral("kid"), QDate(2026, 3, 3), QDate(2026, 3, 3)};

    const ReportTable during = readReport(sites, {log.path(), {}}, log.clock());
    log.site(QStringLiteral("kid"), at(3, 3, 10, 2), QStringLiteral("half.test"));
    log.connection().commit();

    EXPECT_EQ(during.rows, (QList<QList<ReportValue>>{{qint64(1), QStringLiteral("a.test")}}));
    EXPECT_EQ(readReport(sites, {log.path(), {}}, log.clock()).rows.size(), 2);
}

TEST(LogReports, AReaderClosingAsTheLastConnectionLeavesTheLogAndItsWalAsTheyWere)
{
    test::StatsLog log;
    // A writer gone without its last checkpoint (killed): its rows are in the WAL only.
    sqlite3_db_config(log.connection().handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    log.site(QStringLiteral("kid"), at(3, 3, 10, 0), QStringLiteral("a.test"));
    log.connection().close();
    const auto state = [&log] {
        QStringList files;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
            QFile file(log.path() + suffix);
            struct stat status {};
            ::stat(QFile::encodeName(file.fileName()).constData(), &status);
            files << QStringLiteral("%1 %2 %3")
                         .arg(status.st_ino)
                         .arg(status.st_size)
                         .arg(QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll().toHex().left(64)
                                                                                 : QByteArray()));
        }
        return files;
    };
    const QStringList before = state();

    const ReportTable sites =
        readReport({ReportKind::SiteRate, QStringLiteral("kid"), QDate(2026, 3, 3), QDate(2026, 3, 3)},
                   {log.path(), {}}, log.clock());

    EXPECT_EQ(sites.rows.size(), 1);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(QFile::exists(log.path() + QStringLiteral("-shm")));
}

TEST(LogReports, ALogThatCannotBeReadIsAnErrorWithTheReason)
{
    const struct {
        const char* name;
        void (*spoil)(const test::StatsLog& log);
        const char* reason;
    } cases[] = {
        {"missing table",
         [](const test::StatsLog& log) { log.folder().runSql(log.path(), QStringLiteral("DROP TABLE INETLOG")); },
         "no such table"},
        {"no database",
         [](const test::StatsLog& log) {
             QFile file(log.path());
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write(QByteArray(4096, 'x'));
         },
         "not a database"},
        {"missing file", [](const test::StatsLog& log) { QFile::remove(log.path()); }, "No such file"},
        {"a link in its place",
         [](const test::StatsLog& log) {
             QFile::rename(log.path(), log.path() + QStringLiteral(".real"));
             QFile::link(log.path() + QStringLiteral(".real"), log.path());
         },
         "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::StatsLog log;
        log.connection().close();
        c.spoil(log);
        try {
            readReport({ReportKind::SiteRate, QStringLiteral("kid"), QDate(2026, 3, 1), QDate(2026, 3, 31)},
                       {log.path(), {}}, log.clock());
            ADD_FAILURE() << "no error";
        } catch (const ReportError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason))) << error.what();
        }
    }
}

}  // namespace
}  // namespace keldrin::config

// Every statement the enforcer runs on a log database, exactly as written,
// against a copy of the log template.

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/platform/database/DatabaseTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace keldrin {
namespace {

using test::scalar;
using test::storageClass;

// The account that every fixture helper binds. Tests add a second account named other to show that
// statements touch only this one.
const QString kUser = QStringLiteral("kid");

// Each test gets a fresh temporary program folder, a copy of the log template opened read-write in
// WAL mode, and a fake clock that the connection is given. The day and week lookups below change
// their answer when only the clock moves.
class LogStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = logdb::userLogPath(folder.path(), kUser);
        // ASSERT stops SetUp if the copy fails, for example when the destination already exists,
        // so no test runs against a missing database.
        ASSERT_TRUE(QFile::copy(logdb::templatePath(folder.path()), path));
        connection.open(logdb::connectionText(path), OpenMode::ReadWrite, JournalMode::Wal);
    }

    // InsTimeLog as the enforcer runs it for a new account.
    void insertTimeRow(const QString& user = kUser)
    {
        // All four time columns get the same clock instant. WORKINDAY goes in as the text 00:00,
        // which the next test shows is not stored as text.
        Query insert(connection, logdb::InsTimeLog);
        insert.setParam(QStringLiteral("USERNAME"), user);
        for (const char* name : {"DATETIME", "START", "BREAKSTART", "BREAKEND"})
            insert.setParam(QString::fromLatin1(name), clock.now());
        insert.setParam(QStringLiteral("LASTBREAK"), qint64(0));
        insert.setParam(QStringLiteral("WORKINDAY"), QStringLiteral("00:00"));
        insert.setParam(QStringLiteral("WORKINWEEK"), qint64(0));
        insert.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
        // A failed ASSERT here returns only from this helper, so the calling test still continues
        // after the failure.
        ASSERT_EQ(insert.execute(), 1);
    }

    // The account's row through TimeLOging (a query is tied to its connection: not copied).
    std::unique_ptr<Query> timeLoging()
    {
        auto query = std::make_unique<Query>(connection, logdb::TimeLOging);
        query->setParam(QStringLiteral("UserName"), kUser);
        // Opened before it is returned, so callers can read fields at once. Each call runs the
        // select again and sees the current data.
        query->open();
        return query;
    }

    // Runs UpDateTime or UpWrokInWeek with the counter value.
    void updateCounter(const QString& statement, const QString& counter, const SqlValue& value)
    {
        Query update(connection, statement);
        update.setParam(QStringLiteral("DATETIME"), clock.now());
        update.setParam(QStringLiteral("START"), clock.now());
        // The counter's parameter name is passed in because UpDateTime binds WORKINDAY and
        // UpWrokInWeek binds WORKINWEEK. Both statements also take DATETIME, START and a
        // lower-case username.
        update.setParam(counter, value);
        update.setParam(QStringLiteral("username"), kUser);
        ASSERT_EQ(update.execute(), 1);
    }

    // True when the statement returns at least one row for kUser. The parameter name is passed in
    // because GetDays spells it UserName and GetWeek spells it username.
    bool finds(const QString& statement, const QString& userParameter)
    {
        Query query(connection, statement);
        query.setParam(userParameter, kUser);
        query.open();
        return !query.isEmpty();
    }

    test::TempProgramFolder folder;
    // Its date part, 2 March 2026, decides which day LASTWORKINDAY and the day and week lookups
    // refer to.
    test::FakeClock clock{DateTime::fromCivil(2026, 3, 2, 9, 0, 5)};
    // Declared after clock because members are built in declaration order, so the clock exists
    // before the connection takes it.
    Connection connection{clock};
};

TEST_F(LogStatements, LogingWritesOneEventRow)
{
    Query loging(connection, logdb::Loging);
    loging.setParam(QStringLiteral("USERNAME"), kUser);
    loging.setParam(QStringLiteral("DATETIME"), clock.now());
    loging.setParam(QStringLiteral("MESSAGE"), logdb::kProgramStarted);
    loging.setParam(QStringLiteral("ACTION"), logdb::kActionStart);
    EXPECT_EQ(loging.execute(), 1);

    Query rows(connection, QStringLiteral("select * from mainlogbase"));
    rows.open();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.field(QStringLiteral("username")).asText(), kUser);
    EXPECT_EQ(rows.field(QStringLiteral("datetime")).asDateTime(), clock.now());
    EXPECT_EQ(rows.field(QStringLiteral("message")).asText(), "PROGRAM STARTED");
    EXPECT_EQ(rows.field(QStringLiteral("action")).asText(), "START");
    // The datetime is stored as an SQLite real, not as text. The brackets quote the column name
    // inside the typeof select.
    EXPECT_EQ(storageClass(connection, "mainlogbase", "[DATETIME]"), "real");
}

TEST_F(LogStatements, InsTimeLogStoresTheTimeTextAsADateTime)
{
    insertTimeRow();
    // WORKINDAY was bound as the text 00:00, yet it must not be stored as text. It reads back as
    // 0.0.
    EXPECT_NE(storageClass(connection, "TIMELOGING", "WORKINDAY"), "text");
    EXPECT_EQ(scalar(connection, "select WORKINDAY from TIMELOGING").asFloat(), 0.0);
    // LASTBREAK, bound as 0, and the totals, which InsTimeLog is not given, all read back as
    // integer 0.
    EXPECT_EQ(scalar(connection, "select LASTBREAK from TIMELOGING").raw(), QVariant(qint64(0)));
    EXPECT_EQ(scalar(connection, "select TOTALTIME from TIMELOGING").raw(), QVariant(qint64(0)));
    EXPECT_EQ(scalar(connection, "select TOTALMONTHTIME from TIMELOGING").raw(), QVariant(qint64(0)));
}

TEST_F(LogStatements, TimeLogingGivesTheDateTimesAsFixedTexts)
{
    // The other account is inserted first, so kid's row gets ID 2. This also shows that TimeLOging
    // filters by UserName.
    insertTimeRow(QStringLiteral("other"));
    insertTimeRow();
    updateCounter(logdb::UpDateTime, QStringLiteral("WORKINDAY"), DateTime::fromTime(1, 30));

    const std::unique_ptr<Query> row = timeLoging();
    ASSERT_EQ(row->rowCount(), 1);
    EXPECT_EQ(row->fieldNames(),
              QStringList({"ID", "USERNAME", "DATETIME", "START", "BREAKSTART", "BREAKEND", "LASTBREAK", "WORKINDAY",
                           "LASTWORKINDAY", "WORKINWEEK", "LASTWORKINWEEK", "TOTALMONTHTIME", "BONUS", "TOTALTIME"}));
    EXPECT_EQ(row->field(QStringLiteral("ID")).asInt(), 2);
    EXPECT_EQ(row->field(QStringLiteral("USERNAME")).asText(), kUser);
    for (const char* column : {"DATETIME", "START", "BREAKSTART", "BREAKEND"})
        EXPECT_EQ(row->field(QString::fromLatin1(column)).raw(), QVariant("02.03.2026 09:00:05")) << column;
    // Time-only values sit on day zero, 30.12.1899. So 0 prints as 30.12.1899 00:00:00 and a time
    // of 1:30 prints as 30.12.1899 01:30:00.
    EXPECT_EQ(row->field(QStringLiteral("LASTBREAK")).raw(), QVariant("30.12.1899 00:00:00"));
    EXPECT_EQ(row->field(QStringLiteral("WORKINDAY")).raw(), QVariant("30.12.1899 01:30:00"));
    // UpDateTime stamps LASTWORKINDAY with the clock's day only, so it prints without a time.
    EXPECT_EQ(row->field(QStringLiteral("LASTWORKINDAY")).raw(), QVariant("02.03.2026"));
    EXPECT_TRUE(row->field(QStringLiteral("LASTWORKINWEEK")).isNull());  // not yet written
    EXPECT_EQ(row->field(QStringLiteral("WORKINWEEK")).asInt(), 0);
    EXPECT_EQ(row->field(QStringLiteral("BONUS")).asText(), "TEST");
    // asDateTime still parses the fixed text: 1:30 gives 1*3600 + 30*60 = 5400 seconds of the day.
    EXPECT_EQ(row->field(QStringLiteral("WORKINDAY")).asDateTime().secondsOfDay(), 5400);
}

TEST_F(LogStatements, UpTimeLogWritesTheBreakState)
{
    insertTimeRow();
    // One minute later, so DATETIME reading 09:01:05 proves the update wrote the new clock value.
    clock.advanceSeconds(60);
    Query update(connection, logdb::UpTimeLog);
    update.setParam(QStringLiteral("DATETIME"), clock.now());
    update.setParam(QStringLiteral("START"), clock.now());
    update.setParam(QStringLiteral("BREAKSTART"), DateTime::fromCivil(2026, 3, 2, 10, 0));
    update.setParam(QStringLiteral("BREAKEND"), DateTime::fromCivil(2026, 3, 2, 10, 15));
    update.setParam(QStringLiteral("LASTBREAK"), qint64(0));
    update.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    update.setParam(QStringLiteral("username"), kUser);
    EXPECT_EQ(update.execute(), 1);

    const std::unique_ptr<Query> row = timeLoging();
    EXPECT_EQ(row->field(QStringLiteral("DATETIME")).asText(), "02.03.2026 09:01:05");
    EXPECT_EQ(row->field(QStringLiteral("BREAKSTART")).asText(), "02.03.2026 10:00:00");
    EXPECT_EQ(row->field(QStringLiteral("BREAKEND")).asText(), "02.03.2026 10:15:00");
}

TEST_F(LogStatements, DayAndWeekCountersHoldOnlyForTheirDay)
{
    insertTimeRow();
    // Right after InsTimeLog no day has been stamped, so GetDays finds nothing.
    EXPECT_FALSE(finds(logdb::GetDays, QStringLiteral("UserName")));  // no day written yet
    updateCounter(logdb::UpDateTime, QStringLiteral("WORKINDAY"), DateTime::fromTime(0, 1));
    updateCounter(logdb::UpWrokInWeek, QStringLiteral("WORKINWEEK"), qint64(3600));
    EXPECT_EQ(scalar(connection, "select LASTWORKINDAY from TIMELOGING").asDateTime(), DateTime::fromCivil(2026, 3, 2));
    EXPECT_EQ(scalar(connection, "select LASTWORKINWEEK from TIMELOGING").asDateTime(),
              DateTime::fromCivil(2026, 3, 2));

    // The last second of the same day: both lookups still find the row.
    clock.setNow(DateTime::fromCivil(2026, 3, 2, 23, 59, 59));
    EXPECT_TRUE(finds(logdb::GetDays, QStringLiteral("UserName")));
    EXPECT_TRUE(finds(logdb::GetWeek, QStringLiteral("username")));

    // Midnight of 3 March: the stored day no longer matches, so both lookups return nothing
    // although the data is unchanged.
    clock.advanceSeconds(1);  // the next day
    EXPECT_FALSE(finds(logdb::GetDays, QStringLiteral("UserName")));
    EXPECT_FALSE(finds(logdb::GetWeek, QStringLiteral("username")));

    // Writing the day counter again stamps 3 March, so GetDays finds the row once more. Binding
    // the counter as the text 00:00 is accepted here as well.
    updateCounter(logdb::UpDateTime, QStringLiteral("WORKINDAY"), QStringLiteral("00:00"));
    EXPECT_TRUE(finds(logdb::GetDays, QStringLiteral("UserName")));
    EXPECT_EQ(timeLoging()->field(QStringLiteral("LASTWORKINDAY")).asText(), "03.03.2026");
}

TEST_F(LogStatements, TotalsAddTheWeekCounter)
{
    insertTimeRow();
    insertTimeRow(QStringLiteral("other"));
    updateCounter(logdb::UpWrokInWeek, QStringLiteral("WORKINWEEK"), qint64(600));

    // Each statement must change exactly one row, kid's, even though the other account exists.
    auto run = [&](const QString& statement) {
        Query query(connection, statement);
        query.setParam(QStringLiteral("username"), kUser);
        EXPECT_EQ(query.execute(), 1);
    };
    auto totals = [&] {
        const std::unique_ptr<Query> row = timeLoging();
        return std::pair(row->field(QStringLiteral("TOTALTIME")).asInt(),
                         row->field(QStringLiteral("TOTALMONTHTIME")).asInt());
    };
    // With WORKINWEEK at 600, each InsTotalTime run adds it to TOTALTIME: two runs give 1200, and
    // TOTALMONTHTIME stays 0.
    run(logdb::InsTotalTime);
    run(logdb::InsTotalTime);
    EXPECT_EQ(totals(), std::pair(qint64(1200), qint64(0)));
    run(logdb::InsTotalTimeMon);
    run(logdb::InsTotalTimeMon);
    EXPECT_EQ(totals(), std::pair(qint64(1200), qint64(1200)));
    // One run of InsTotalTimeMon2 leaves TOTALMONTHTIME at 600, the week counter's value, where it
    // was 1200.
    run(logdb::InsTotalTimeMon2);
    EXPECT_EQ(totals(), std::pair(qint64(1200), qint64(600)));
    // The other account's totals stay 0 after every run.
    EXPECT_EQ(scalar(connection, "select TOTALTIME + TOTALMONTHTIME from TIMELOGING where USERNAME = 'other'").asInt(),
              0);
}

TEST_F(LogStatements, TrafficLimitSumsTheMonthInMegabytes)
{
    auto insert = [&](const QString& user, DateTime when, const SqlValue& traffic) {
        Query query(connection, logdb::InsInternet);
        query.setParam(QStringLiteral("USERNAME"), user);
        query.setParam(QStringLiteral("DATETIME"), when);
        query.setParam(QStringLiteral("EXE"), QString());
        query.setParam(QStringLiteral("SITE"), QStringLiteral("example.org"));
        query.setParam(QStringLiteral("ACCESS"), QStringLiteral("ALLOWED"));
        query.setParam(QStringLiteral("TRAFFIC"), traffic);
        query.setParam(QStringLiteral("TOTALTIME"), QString());
        EXPECT_EQ(query.execute(), 1);
    };
    // 1048576 bytes is one megabyte, so the full megabyte plus the half megabyte (bound as a
    // double) give 1.5 for March. The 28 February row and the other account's row fall outside the
    // filter.
    insert(kUser, DateTime::fromCivil(2026, 3, 1, 0, 0), qint64(1048576));
    insert(kUser, DateTime::fromCivil(2026, 3, 2, 9, 0), 524288.0);
    insert(kUser, DateTime::fromCivil(2026, 2, 28, 23, 59), qint64(1048576));  // last month
    insert(QStringLiteral("other"), DateTime::fromCivil(2026, 3, 2, 9, 0), qint64(1048576));

    Query limit(connection, logdb::GetTraffLimit);
    limit.setParam(QStringLiteral("USERNAME"), kUser);
    limit.setParam(QStringLiteral("DATETIMEB"), DateTime::fromCivil(2026, 3, 1));
    limit.setParam(QStringLiteral("datetimeE"), clock.now());
    limit.open();
    EXPECT_DOUBLE_EQ(limit.field(0).asFloat(), 1.5);

    // The same query is rebound and reopened. An account with no rows still yields one row,
    // because SQL sum over nothing is null, and asFloat reads that null as 0.0.
    limit.setParam(QStringLiteral("USERNAME"), QStringLiteral("nobody"));
    limit.open();
    ASSERT_EQ(limit.rowCount(), 1);
    EXPECT_TRUE(limit.field(0).isNull());
    EXPECT_EQ(limit.field(0).asFloat(), 0.0);
}

TEST_F(LogStatements, ApplicationLogFindsAndClosesTheNewestStart)
{
    auto start = [&](const QString& app, DateTime when) {
        Query insert(connection, logdb::InsApp);
        insert.setParam(QStringLiteral("USERNAME"), kUser);
        insert.setParam(QStringLiteral("WORKTIME"), QStringLiteral("00:00"));
        insert.setParam(QStringLiteral("APPNAME"), app);
        insert.setParam(QStringLiteral("STARTTIME"), when);
        insert.setParam(QStringLiteral("ENDTIME"), when);
        EXPECT_EQ(insert.execute(), 1);
    };
    // Three game starts, one of them on the previous day, plus an editor start. SelApp must pick
    // 10:00:30, the newest game start for the account.
    start(QStringLiteral("game"), DateTime::fromCivil(2026, 3, 2, 9, 0));
    start(QStringLiteral("game"), DateTime::fromCivil(2026, 3, 2, 10, 0, 30));
    start(QStringLiteral("game"), DateTime::fromCivil(2026, 3, 1, 23, 0));
    start(QStringLiteral("editor"), DateTime::fromCivil(2026, 3, 2, 11, 0));

    Query newest(connection, logdb::SelApp);
    newest.setParam(QStringLiteral("username"), kUser);
    newest.setParam(QStringLiteral("appname"), QStringLiteral("game"));
    newest.open();
    ASSERT_EQ(newest.rowCount(), 1);
    const DateTime started = newest.field(QStringLiteral("starttime")).asDateTime();
    EXPECT_EQ(started, DateTime::fromCivil(2026, 3, 2, 10, 0, 30));

    const DateTime ended = DateTime::fromCivil(2026, 3, 2, 10, 45, 30);
    Query close(connection, logdb::UpApp);
    close.setParam(QStringLiteral("ENDTIME"), ended);
    // worktime is a DateTime built from the difference of the two days() values. 10:45:30 minus
    // 10:00:30 is 45 minutes, which reads back as 2700 seconds of the day.
    close.setParam(QStringLiteral("worktime"), DateTime(ended.days() - started.days()));
    close.setParam(QStringLiteral("username"), kUser);
    close.setParam(QStringLiteral("appname"), QStringLiteral("game"));
    // The start time read back from SelApp tells UpApp which row to close, so only that row
    // changes.
    close.setParam(QStringLiteral("starttime"), newest.field(QStringLiteral("starttime")).asDateTime());
    EXPECT_EQ(close.execute(), 1);

    // InsApp wrote each row's start and end as the same instant, so only the closed row has
    // ENDTIME after STARTTIME.
    Query closed(connection, "select WORKTIME from APPLICATIONS where ENDTIME > STARTTIME");
    closed.open();
    ASSERT_EQ(closed.rowCount(), 1);
    EXPECT_EQ(closed.field(0).asDateTime().secondsOfDay(), 45 * 60);
}

}  // namespace
}  // namespace keldrin

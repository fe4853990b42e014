/*
 * Tests Connection, which opens the database file named inside an OLE DB style connection text.
 * The tests cover its open and journal modes, errors, transactions, and the date and format
 * functions it provides, whose time comes from a FakeClock. The fixture supplies a temporary
 * program folder whose Log.mdb and sr.dll the tests open. Query and the scalar helper run
 * statements on an open connection. Error cases check both the message text and the engine result
 * code carried by DatabaseError.
 */
#include "platform/database/Connection.h"

#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/ProfileStatements.h"
#include "tests/platform/database/DatabaseTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {
namespace {

using test::scalar;

TEST(ConnectionText, DataSourceIsFoundAndUnquoted)
{
    // Keys match regardless of case and of spaces around =. Quoted values may hold ; and doubled
    // quotes. A Data Source inside a quoted password is not taken, and text with no data source
    // gives an empty path.
    const std::pair<QString, QString> cases[] = {
        {logdb::connectionText(QStringLiteral("/opt/k/Log/Log_kid.mdb")), "/opt/k/Log/Log_kid.mdb"},
        {profiledb::enforcerConnectionText(QStringLiteral("/opt/k/Profile/A B.kdn")), "/opt/k/Profile/A B.kdn"},
        {R"(Provider=X; data source = "/tmp/a;b.mdb" ; Persist Security Info=True)", "/tmp/a;b.mdb"},
        {R"(DATA SOURCE='/tmp/kid''s.mdb')", "/tmp/kid's.mdb"},
        {R"(Password="a;Data Source=/evil";Data Source=/good)", "/good"},
        {R"(Provider=Microsoft.Jet.OLEDB.4.0;Password="")", ""},
        {"", ""},
    };
    for (const auto& [text, path] : cases)
        EXPECT_EQ(Connection::dataSourceOf(text), path) << text.toStdString();
}

class ConnectionTest : public ::testing::Test {
protected:
    // Paths of the log and profile files in the temporary folder; openLog opens the log read-write
    // with WAL unless told otherwise.
    QString logPath() const { return folder.file(QStringLiteral("Log.mdb")); }
    QString profilePath() const { return folder.file(QStringLiteral("sr.dll")); }
    void openLog(Connection& connection, OpenMode mode = OpenMode::ReadWrite,
                 JournalMode journal = JournalMode::Wal) const
    {
        connection.open(logdb::connectionText(logPath()), mode, journal);
    }

    test::TempProgramFolder folder;
    test::FakeClock clock;
};

TEST_F(ConnectionTest, MissingFileIsAnErrorAndNothingIsCreated)
{
    Connection connection(clock);
    const QString missing = folder.file(QStringLiteral("Log/Log_nobody.mdb"));
    // open must throw, so reaching FAIL means the missing file was accepted.
    try {
        connection.open(logdb::connectionText(missing), OpenMode::ReadWrite);
        FAIL() << "opened a missing file";
    } catch (const DatabaseError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("cannot open database " + missing.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find("unable to open database file"), std::string::npos) << message;
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN);
    }
    EXPECT_FALSE(connection.isOpen());
    // The failed open leaves no empty database file behind.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(ConnectionTest, FileThatIsNoDatabaseFailsAtOpen)
{
    const QString path = folder.file(QStringLiteral("Profile/garbage.kdn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of x carry no database header, and the test expects open itself to throw, not a
    // later query.
    file.write(QByteArray(4096, 'x'));
    file.close();

    Connection connection(clock);
    try {
        connection.open(profiledb::editorConnectionText(path), OpenMode::ReadWrite);
        FAIL() << "opened a file that is no database";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("file is not a database"), std::string::npos) << error.what();
        EXPECT_EQ(error.code(), SQLITE_NOTADB);
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(ConnectionTest, ConnectionTextWithoutDataSourceIsAnError)
{
    Connection connection(clock);
    // The text names a provider but no data source, so there is no file to open.
    EXPECT_THROW(connection.open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"), OpenMode::ReadOnly),
                 DatabaseError);
}

TEST_F(ConnectionTest, ReopeningSwitchesFiles)
{
    Connection connection(clock);
    openLog(connection);
    EXPECT_EQ(connection.path(), logPath());
    // Opening again without close moves the same connection to the profile file.
    connection.open(profiledb::editorConnectionText(profilePath()), OpenMode::ReadWrite);
    EXPECT_EQ(connection.path(), profilePath());
    EXPECT_EQ(scalar(connection, QStringLiteral("select count(*) from main")).asInt(), 0);
    connection.close();
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(connection.path().isEmpty());
}

TEST_F(ConnectionTest, ReadOnlyConnectionRefusesWrites)
{
    Connection connection(clock);
    connection.open(profiledb::enforcerConnectionText(profilePath()), OpenMode::ReadOnly);
    // insertMain writes, so the read-only connection rejects it with SQLITE_READONLY.
    Query insert(connection, profiledb::insertMain("p", "h", true, true, "01:00:00", "/tmp"));
    try {
        insert.execute();
        FAIL() << "a read-only connection wrote";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_READONLY);
        EXPECT_NE(std::string(error.what()).find("readonly"), std::string::npos) << error.what();
    }
    EXPECT_THROW(connection.executeScript(QStringLiteral("delete from Users")), DatabaseError);
}

TEST_F(ConnectionTest, DateIsTodayFromTheClock)
{
    Connection connection(clock);
    openLog(connection);
    // One second before midnight still counts as 2 March.
    clock.setNow(DateTime::fromCivil(2026, 3, 2, 23, 59, 59));
    // DATE() gives a day number, not text, with the time of day dropped.
    EXPECT_EQ(scalar(connection, QStringLiteral("select DATE()")).raw(), QVariant(46083.0));
    // One second later the clock is on 3 March, and date() in lower case reaches the same
    // function.
    clock.advanceSeconds(1);
    EXPECT_EQ(scalar(connection, QStringLiteral("select date()")).asDateTime(), DateTime::fromCivil(2026, 3, 3));
    // The engine's own date(text) is still there.
    EXPECT_EQ(scalar(connection, QStringLiteral("select date('2026-03-02 10:00')")).asText(), "2026-03-02");
}

TEST_F(ConnectionTest, FormatTurnsDayNumbersAndDateTextsIntoText)
{
    Connection connection(clock);
    openLog(connection);
    Query query(connection, QStringLiteral("select Format(:value, :pattern)"));
    const QString stamp = logdb::kTimeLogingPattern;
    // Day numbers and ISO date texts are formatted with the pattern, nn standing for minutes; day
    // 0 is 30.12.1899, text that is no date passes through, and null stays null.
    const struct {
        const char* name;
        SqlValue value;
        QString pattern;
        QVariant expected;
    } cases[] = {
        {"DayNumber", DateTime::fromCivil(2026, 3, 2, 9, 1, 7), stamp, "02.03.2026 09:01:07"},
        {"WholeDayNumber", qint64(2), logdb::kTimeLogingDatePattern, "01.01.1900"},
        {"DayZero", 0.0, stamp, "30.12.1899 00:00:00"},
        {"TimeText", QStringLiteral("01:30:00"), QStringLiteral("hh:nn"), "01:30"},
        {"IsoText", QStringLiteral("2026-03-02 09:01"), stamp, "02.03.2026 09:01:00"},
        {"OtherTextUnchanged", QStringLiteral("not a date"), stamp, "not a date"},
        {"NullStaysNull", std::monostate(), stamp, QVariant()},
    };
    for (const auto& c : cases) {
        // Each case closes the query first, then binds the new value and pattern before opening it
        // again.
        query.close();
        query.setParam(QStringLiteral("value"), c.value);
        query.setParam(QStringLiteral("pattern"), c.pattern);
        query.open();
        EXPECT_EQ(query.field(0).raw(), c.expected) << c.name;
    }
}

TEST_F(ConnectionTest, EngineErrorsCarryTheEngineMessage)
{
    Connection connection(clock);
    openLog(connection);
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"selec * from INETLOG", "syntax error"},
        {"select * from nosuchtable", "no such table: nosuchtable"},
        {"select nosuchcolumn from INETLOG", "no such column: nosuchcolumn"},
    };
    // Each bad statement fails at open with SQLITE_ERROR and leaves the query closed.
    for (const auto& c : cases) {
        Query query(connection, QString::fromUtf8(c.sql));
        try {
            query.open();
            ADD_FAILURE() << "no error for " << c.sql;
        } catch (const DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_EQ(error.code(), SQLITE_ERROR) << c.sql;
        }
        EXPECT_FALSE(query.isOpen());
    }
    // INETLOG already exists in the log, so creating it again also fails through executeScript.
    EXPECT_THROW(connection.executeScript(QStringLiteral("create table INETLOG (a)")), DatabaseError);
}

TEST_F(ConnectionTest, TransactionsCommitAndRollBack)
{
    Connection connection(clock);
    openLog(connection);
    Query insert(connection, QStringLiteral("insert into INETLOG (USERNAME) values ('kid')"));
    connection.begin();
    insert.execute();
    // The rolled-back insert leaves nothing, so the table, empty at the start, holds only the
    // committed row.
    connection.rollback();
    connection.begin();
    insert.execute();
    connection.commit();
    EXPECT_EQ(scalar(connection, QStringLiteral("select count(*) from INETLOG")).asInt(), 1);
    EXPECT_THROW(connection.commit(), DatabaseError);  // no transaction open
}

TEST_F(ConnectionTest, LogsUseWalAndProfilesKeepTheRollbackJournal)
{
    Connection log(clock);
    openLog(log);
    // A log opened with the default JournalMode::Wal reports wal.
    EXPECT_EQ(scalar(log, QStringLiteral("PRAGMA journal_mode")).asText(), "wal");

    Connection profile(clock);
    profile.open(profiledb::editorConnectionText(profilePath()), OpenMode::ReadWrite, JournalMode::Rollback);
    // delete is SQLite's name for the rollback journal mode.
    EXPECT_EQ(scalar(profile, QStringLiteral("PRAGMA journal_mode")).asText(), "delete");
}

TEST_F(ConnectionTest, ReaderIsNotBlockedWhileTheWriterHoldsATransaction)
{
    Connection writer(clock);
    openLog(writer);
    Connection reader(clock);
    openLog(reader, OpenMode::ReadOnly);
    // The reader opens read-only and counts the rows that Loging inserts.
    Query count(reader, QStringLiteral("select count(*) from mainlogbase"));

    // An exclusive transaction locks readers out of a file with a rollback
    // journal (they fail after the busy timeout), but not out of a WAL file.
    writer.executeScript(QStringLiteral("BEGIN EXCLUSIVE"));
    Query insert(writer, logdb::Loging);
    insert.setParam(QStringLiteral("USERNAME"), QStringLiteral("kid"));
    insert.execute();
    count.open();
    // While the write is pending the reader sees the last committed state, 0 rows; after commit
    // the same query, opened again, sees 1.
    EXPECT_EQ(count.field(0).asInt(), 0);
    writer.commit();
    count.open();
    EXPECT_EQ(count.field(0).asInt(), 1);
}

TEST_F(ConnectionTest, ClosingReleasesTheFileThoughQueriesKeepTheirStatements)
{
    Connection log(clock);
    openLog(log);
    Query count(log, QStringLiteral("select count(*) from mainlogbase"));
    count.open();  // compiled and kept for the next use
    // close must also finalize the statement the query still holds.
    log.close();
    // The last connection's close checkpoints and removes the WAL; a statement
    // left unfinalized would have kept the connection, and the file, open.
    EXPECT_FALSE(QFile::exists(logPath() + QStringLiteral("-wal")));
    // Reopening the log lets the kept query compile again and count the still empty table.
    openLog(log);
    count.open();
    EXPECT_EQ(count.field(0).asInt(), 0);
}

TEST_F(ConnectionTest, RootReadingAnAccountsLogLeavesNothingTheAccountCannotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the log to another account";
    // An account id used only here; the log is given to it before root reads the log.
    constexpr uid_t kAccount = 54321;
    ASSERT_EQ(::chown(QFile::encodeName(logPath()).constData(), kAccount, kAccount), 0);
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        Connection reader(clock);
        openLog(reader, mode);
        EXPECT_EQ(scalar(reader, QStringLiteral("select count(*) from TIMELOGING")).asInt(), 0);
        // WAL and shared-memory files created by root's open must belong to the log's account, or
        // that account could not write them later; a file that does not exist is skipped.
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat status {};
            const QByteArray path = QFile::encodeName(logPath() + QLatin1String(suffix));
            if (::stat(path.constData(), &status) == 0) {
                EXPECT_EQ(status.st_uid, kAccount) << path.constData();
            }
        }
    }
}

}  // namespace
}  // namespace keldrin

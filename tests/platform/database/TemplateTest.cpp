// The template databases and their date-time triggers.

#include "platform/database/TemplateBuilder.h"

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/ProfileStatements.h"
#include "tests/platform/database/DatabaseTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QFile>
#include <QProcess>

#include <optional>

namespace keldrin {
namespace {

using test::scalar;
using test::storageClass;

// A text written into a DATETIME column, with the day number the trigger should store for it.
struct TextCase {
    const char* name;
    const char* text;
    std::optional<DateTime> expected;  // nullopt: the text stays text
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Opens Log.mdb without WAL; APPLICATIONS.STARTTIME is the DATETIME column each case writes into.
class DateTimeTrigger : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override
    {
        connection.open(logdb::connectionText(folder.file(QStringLiteral("Log.mdb"))), OpenMode::ReadWrite);
    }

    // Checks both the storage class and the value, so a text that merely reads like the right
    // number cannot pass for a converted one.
    void expectStored(const TextCase& c, const char* path)
    {
        const QString storage = storageClass(connection, "APPLICATIONS", "STARTTIME");
        const Field stored = scalar(connection, QStringLiteral("select STARTTIME from APPLICATIONS"));
        if (c.expected) {
            // A whole day number is kept as an integer by the column's numeric affinity.
            EXPECT_TRUE(storage == "real" || storage == "integer") << path << " " << storage.toStdString();
            EXPECT_EQ(stored.asFloat(), c.expected->days()) << path;  // exactly the value of DateTime
        } else {
            EXPECT_EQ(storage, "text") << path;
            EXPECT_EQ(stored.raw(), QVariant(QString::fromUtf8(c.text))) << path;
        }
    }

    test::TempProgramFolder folder;
    test::FakeClock clock;
    Connection connection{clock};
};

TEST_P(DateTimeTrigger, TextWrittenIntoADateTimeColumnBecomesADayNumber)
{
    const TextCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);

    // The text is bound as a parameter, so any conversion must come from the table's trigger, not
    // from Query.
    Query insert(connection, QStringLiteral("insert into APPLICATIONS (APPNAME, STARTTIME) values ('x', :v)"));
    insert.setParam(QStringLiteral("v"), text);
    insert.execute();
    expectStored(c, "insert");

    // Setting a number first means the update trigger is what must turn the text into a number,
    // and a rejected text visibly replaces the number.
    connection.executeScript(QStringLiteral("update APPLICATIONS set STARTTIME = 0.25"));
    Query update(connection, QStringLiteral("update APPLICATIONS set STARTTIME = :v"));
    update.setParam(QStringLiteral("v"), text);
    update.execute();
    expectStored(c, "update");
}

// Accepted: H:MM or HH:MM with optional seconds, blanks around, and dotted day.month.year or ISO
// dates with an optional time after one blank; leap days are checked against the year. Impossible
// days, hour 24, minute 60, one-digit minutes, three-digit hours, two blanks, extra digits, words
// and the empty text stay as written. A bare midnight equals the default DateTime.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeTrigger,
    ::testing::Values(
        TextCase{"HoursMinutes", "01:30", DateTime::fromTime(1, 30)},
        TextCase{"ShortHour", "9:05", DateTime::fromTime(9, 5)},
        TextCase{"LongTime", "23:59:59", DateTime::fromTime(23, 59, 59)},
        TextCase{"ShortHourWithSeconds", "9:05:07", DateTime::fromTime(9, 5, 7)},
        TextCase{"Midnight", "00:00", DateTime()}, TextCase{"BlanksAround", "  01:30:00 ", DateTime::fromTime(1, 30)},
        TextCase{"DottedDate", "02.03.2026", DateTime::fromCivil(2026, 3, 2)},
        TextCase{"DottedDateTime", "02.03.2026 09:01", DateTime::fromCivil(2026, 3, 2, 9, 1)},
        TextCase{"DottedWithSeconds", "02.03.2026 09:01:30", DateTime::fromCivil(2026, 3, 2, 9, 1, 30)},
        TextCase{"DottedShortHour", "02.03.2026 9:01", DateTime::fromCivil(2026, 3, 2, 9, 1)},
        TextCase{"IsoDate", "2026-03-02", DateTime::fromCivil(2026, 3, 2)},
        TextCase{"IsoDateTime", "2026-03-02 09:01", DateTime::fromCivil(2026, 3, 2, 9, 1)},
        TextCase{"IsoWithSeconds", "2026-03-02 23:59:59", DateTime::fromCivil(2026, 3, 2, 23, 59, 59)},
        TextCase{"LeapDay", "29.02.2024 12:00", DateTime::fromCivil(2024, 2, 29, 12)},
        TextCase{"NoLeapDay", "29.02.2023", std::nullopt}, TextCase{"NoSuchDay", "2026-02-31", std::nullopt},
        TextCase{"HourTooLarge", "24:00", std::nullopt}, TextCase{"MinuteTooLarge", "12:60", std::nullopt},
        TextCase{"OneDigitMinute", "9:5", std::nullopt}, TextCase{"ThreeDigitHour", "123:45", std::nullopt},
        TextCase{"TwoBlanksBeforeTime", "02.03.2026  09:01", std::nullopt},
        TextCase{"DateRunsOn", "02.03.20261", std::nullopt}, TextCase{"Word", "soon", std::nullopt},
        TextCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Columns the template declares as text keep time-like texts, and a number bound into a
// non-DATETIME column keeps its exact day number.
TEST(Templates, TextColumnsAndNumbersAreLeftAlone)
{
    test::TempProgramFolder folder;
    test::FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::editorConnectionText(folder.file(QStringLiteral("sr.dll"))), OpenMode::ReadWrite);
    Query insert(connection, profiledb::insertMain("", "12:00", false, true, "01:00:00", "02.03.2026"));
    insert.execute();
    for (const char* column : {"hintpass", "screentime", "screenpath"})
        EXPECT_EQ(storageClass(connection, "main", column), "text") << column;

    // The DateTime parameter binds as its real day number, and TotalTime must store exactly that.
    Query number(connection, "insert into Users ([Names], TotalTime) values ('kid', :t)");
    number.setParam("t", DateTime::fromTime(2, 0));
    number.execute();
    EXPECT_EQ(scalar(connection, "select TotalTime from Users").raw(), QVariant(DateTime::fromTime(2, 0).days()));
}

// The sqlite3 tool loads none of this program's SQL functions, so converted values here show the
// triggers use built-in SQL only. The test is skipped where the tool is missing.
TEST(Templates, TriggersNeedNoFunctionOfOurs)
{
    const QString cli = QStringLiteral("/usr/bin/sqlite3");
    if (!QFile::exists(cli))
        GTEST_SKIP() << "the sqlite3 command-line tool is not installed";
    test::TempProgramFolder folder;
    const QString profile = folder.createProfile(QStringLiteral("CLI"));

    QProcess sqlite;
    sqlite.start(cli,
                 {profile,
                  QStringLiteral("insert into Users (Names, PeriodBreak) values ('cli', '01:30:00'); "
                                 "update Users set LongBreak = '00:15' where Names = 'cli';")});
    // Up to 30 s for the tool to exit.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();

    test::FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::enforcerConnectionText(profile), OpenMode::ReadOnly);
    Query row(connection, profiledb::selectUser(QStringLiteral("cli")));
    row.open();
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.field(QStringLiteral("PeriodBreak")).raw(), QVariant(DateTime::fromTime(1, 30).days()));
    // '00:15' reads back as 900 seconds of day.
    EXPECT_EQ(row.field(QStringLiteral("LongBreak")).asDateTime().secondsOfDay(), 15 * 60);
}

class TemplateBuild : public ::testing::Test {
protected:
    QString target() const { return folder.file(QStringLiteral("built.db")); }
    test::TempProgramFolder folder;
    test::FakeClock clock;
};

TEST_F(TemplateBuild, AddsTriggersForEveryDateTimeColumnWhateverItsName)
{
    // Table and column names with blanks, doubled quotes and an apostrophe check that the builder
    // quotes identifiers in the triggers it writes.
    buildTemplate(QStringLiteral("CREATE TABLE \"odd \"\"t\"\"\" (\"a b\" datetime, plain TEXT, [c'd] DateTime);"),
                  target());
    Connection connection(clock);
    connection.open(QStringLiteral("Data Source=") + target(), OpenMode::ReadWrite);
    // Four triggers for the two DATETIME columns; the plain TEXT column keeps its text below.
    EXPECT_EQ(scalar(connection, "select count(*) from sqlite_master where type = 'trigger'").asInt(), 4);
    // The built file uses the rollback journal, not WAL.
    EXPECT_EQ(scalar(connection, "PRAGMA journal_mode").asText(), "delete");

    connection.executeScript(QStringLiteral("insert into \"odd \"\"t\"\"\" values ('01:30', '01:30', '02.03.2026')"));
    EXPECT_EQ(scalar(connection, "select [a b] from [odd \"t\"]").raw(), QVariant(DateTime::fromTime(1, 30).days()));
    EXPECT_EQ(scalar(connection, "select plain from [odd \"t\"]").raw(), QVariant("01:30"));
    EXPECT_EQ(scalar(connection, "select [c'd] from [odd \"t\"]").asDateTime(), DateTime::fromCivil(2026, 3, 2));
}

TEST_F(TemplateBuild, FailureLeavesTheExistingFileAndNoPartialOne)
{
    buildTemplate(QStringLiteral("CREATE TABLE good (a INTEGER);"), target());
    try {
        // CREAT is a syntax error in the second statement, after bad's create has already run.
        buildTemplate(QStringLiteral("CREATE TABLE bad (a INTEGER); CREAT TABLE worse (b);"), target());
        FAIL() << "a broken schema was built";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("syntax error"), std::string::npos) << error.what();
    }
    // No file named target plus .building is left, and target still lists only table good, so
    // neither bad nor worse reached it.
    EXPECT_FALSE(QFile::exists(target() + QStringLiteral(".building")));
    Connection connection(clock);
    connection.open(QStringLiteral("Data Source=") + target(), OpenMode::ReadOnly);
    EXPECT_EQ(scalar(connection, "select group_concat(name) from sqlite_master").asText(), "good");
}

}  // namespace
}  // namespace keldrin

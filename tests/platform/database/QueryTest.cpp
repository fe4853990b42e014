/*
 * Tests Query and Field against a real SQLite file: binding each SqlValue kind to named
 * parameters, case-insensitive names, reading a whole result before open returns, looking fields
 * up by name or index, and execute's change counts and errors. Each fixture opens Log.mdb in WAL
 * mode and creates a scratch table to query. noStatementActive checks after each step that no
 * prepared statement on the handle is left mid-step. The parameterised FieldConversion cases check
 * Field's conversions straight from QVariants, with no database involved.
 */
#include "platform/database/Query.h"

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/platform/database/DatabaseTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>
#include <sqlite3.h>

namespace keldrin {
namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // WAL mode, which the second Connection in the reopen test joins while this one stays
        // open.
        connection.open(logdb::connectionText(folder.file(QStringLiteral("Log.mdb"))), OpenMode::ReadWrite,
                        JournalMode::Wal);
        connection.executeScript(QStringLiteral("create table scratch (n INTEGER, t TEXT, d DATETIME)"));
    }
    // Compiled statements are kept for reuse, but none may be left running (an
    // open read would hold a lock against other processes).
    bool noStatementActive() const
    {
        // sqlite3_next_stmt walks every statement prepared on the handle, including those Query
        // keeps for reuse; sqlite3_stmt_busy is true for any that was stepped but not yet reset or
        // finished.
        for (sqlite3_stmt* s = sqlite3_next_stmt(connection.handle(), nullptr); s;
             s = sqlite3_next_stmt(connection.handle(), s)) {
            if (sqlite3_stmt_busy(s))
                return false;
        }
        return true;
    }

    test::TempProgramFolder folder;
    test::FakeClock clock;
    // Declared after folder and clock, so both already exist when the connection is built with the
    // clock.
    Connection connection{clock};
};

TEST_F(QueryTest, BindsEveryValueKind)
{
    // One query is reused for every case: setParam rebinds :v and each open reruns it, so the loop
    // also checks that a new value replaces the previous one. typeof reports the storage class
    // SQLite gave the bound value.
    Query query(connection, QStringLiteral("select typeof(:v), :v"));
    // Each case pairs a bound value with its expected storage class and read-back value: true goes
    // in as integer -1, an empty QString still binds as text rather than NULL, a DateTime binds as
    // a real day count with noon as .5, and monostate binds NULL.
    const struct {
        const char* name;
        SqlValue value;
        const char* storage;
        QVariant read;
    } cases[] = {
        {"True", true, "integer", qint64(-1)},
        {"False", false, "integer", qint64(0)},
        {"Integer", qint64(1) << 40, "integer", qint64(1) << 40},
        {"Float", 1.5, "real", 1.5},
        {"Text", QStringLiteral("Ärger ñ 日本 'x' \"y\""), "text", QStringLiteral("Ärger ñ 日本 'x' \"y\"")},
        {"EmptyText", QString(), "text", QString()},
        {"DateTime", DateTime::fromCivil(2026, 3, 2, 12), "real", 46083.5},
        {"Null", std::monostate(), "null", QVariant()},
    };
    for (const auto& c : cases) {
        query.setParam(QStringLiteral("v"), c.value);
        query.open();
        EXPECT_EQ(query.field(0).asText(), QString::fromLatin1(c.storage)) << c.name;
        // raw() gives the value as read, before any Field conversion.
        EXPECT_EQ(query.field(1).raw(), c.read) << c.name;
    }
}

TEST_F(QueryTest, ParameterNamesIgnoreLetterCase)
{
    // Three spellings of one name share one value; :Other is never set.
    Query query(connection, QStringLiteral("select :UserName, :USERNAME, :username, :Other"));
    query.setParam(QStringLiteral("uSERnAME"), QStringLiteral("kid"));
    query.open();
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(query.field(column).asText(), "kid") << column;
    EXPECT_TRUE(query.field(3).isNull());  // never set: NULL

    // Setting the SQL again, even unchanged, drops the bound values, so the rerun reads NULL.
    query.setSql(query.sql());  // forgets the values
    query.open();
    EXPECT_TRUE(query.field(0).isNull());
}

TEST_F(QueryTest, UnknownParameterIsAnErrorNamingIt)
{
    // logdb::Loging has no parameter of that name, so setParam throws at once rather than at open.
    Query query(connection, logdb::Loging);
    try {
        query.setParam(QStringLiteral("UserNmae"), QStringLiteral("kid"));
        FAIL() << "accepted an unknown parameter";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("UserNmae"), std::string::npos) << error.what();
        // -1 is not a SQLite result code, so the error comes from Query's own name check.
        EXPECT_EQ(error.code(), -1);
    }
    // A colon inside a text is no parameter.
    Query text(connection, QStringLiteral("select ':LockCD'"));
    EXPECT_THROW(text.setParam(QStringLiteral("LockCD"), true), DatabaseError);
}

TEST_F(QueryTest, OpenReadsTheWholeResultAndLeavesNoStatementRunning)
{
    connection.executeScript(QStringLiteral("insert into scratch (n, t) values (1, 'a'), (2, 'b'), (3, 'c')"));
    Query query(connection, QStringLiteral("select n, t as Name from scratch order by n"));
    // open reads every row into the query before returning, so the statement is already finished
    // and holds no read.
    query.open();
    EXPECT_TRUE(noStatementActive());
    EXPECT_TRUE(query.isOpen());
    // fieldNames keeps the alias as written, while lookups by name below ignore case.
    EXPECT_EQ(query.fieldNames(), QStringList({"n", "Name"}));
    ASSERT_EQ(query.rowCount(), 3);
    QStringList names;
    // eof turns true once next moves past the third row.
    for (; !query.eof(); query.next())
        names << query.field(QStringLiteral("NAME")).asText();
    EXPECT_EQ(names, QStringList({"a", "b", "c"}));
    EXPECT_TRUE(query.field(QStringLiteral("n")).isNull());  // past the last row
    query.first();
    EXPECT_EQ(query.field(QStringLiteral("N")).asInt(), 1);
    // An unknown name or a column index past the end throws, unlike reading past the last row.
    EXPECT_THROW(query.field(QStringLiteral("missing")), DatabaseError);
    EXPECT_THROW(query.field(2), DatabaseError);

    // Another connection's write is seen by the next open.
    test::FakeClock otherClock;
    Connection other(otherClock);
    // A second Connection on the same file, also in WAL mode.
    other.open(logdb::connectionText(connection.path()), OpenMode::ReadWrite, JournalMode::Wal);
    other.executeScript(QStringLiteral("delete from scratch where n = 2"));
    query.close();
    EXPECT_FALSE(query.isOpen());
    // The rows were buffered, so the deletion only shows after close and a fresh open.
    query.open();
    EXPECT_EQ(query.rowCount(), 2);
}

TEST_F(QueryTest, EmptyResultReadsAsNullFields)
{
    Query query(connection, QStringLiteral("select n, t, d from scratch"));
    query.open();
    // With no rows, eof is true from the start and every field reads as NULL, which each converter
    // turns into its zero value.
    EXPECT_TRUE(query.isEmpty());
    EXPECT_TRUE(query.eof());
    EXPECT_FALSE(query.field(QStringLiteral("n")).asBool());
    EXPECT_EQ(query.field(QStringLiteral("n")).asInt(), 0);
    EXPECT_EQ(query.field(QStringLiteral("t")).asText(), QString());
    EXPECT_EQ(query.field(QStringLiteral("d")).asDateTime(), DateTime());
}

TEST_F(QueryTest, ExecuteCountsChangedRowsAndFailuresLeaveNothingOpen)
{
    Query insert(connection, QStringLiteral("insert into scratch (n) values (:n)"));
    // Each execute binds the new :n and reports one changed row.
    for (qint64 n : {1, 2, 3}) {
        insert.setParam(QStringLiteral("n"), n);
        EXPECT_EQ(insert.execute(), 1);
    }
    Query update(connection, QStringLiteral("update scratch set t = 'x' where n >= :n"));
    update.setParam(QStringLiteral("n"), qint64(2));
    // Rows 2 and 3 match n >= 2.
    EXPECT_EQ(update.execute(), 2);
    EXPECT_TRUE(noStatementActive());

    // The unknown column makes compiling the statement fail.
    Query bad(connection, QStringLiteral("insert into scratch (nosuchcolumn) values (1)"));
    EXPECT_THROW(bad.execute(), DatabaseError);
    Query failingStep(connection, QStringLiteral("select abs(-9223372036854775807 - 1)"));  // integer overflow
    // This statement compiles but fails on its first step; open must throw, leave the query closed
    // and leave no statement busy.
    EXPECT_THROW(failingStep.open(), DatabaseError);
    EXPECT_FALSE(failingStep.isOpen());
    EXPECT_TRUE(noStatementActive());
}

TEST_F(QueryTest, RunsOneStatementOnly)
{
    // The text holds a second statement, so it is rejected before anything runs, and the count
    // stays 0.
    Query twoStatements(connection, QStringLiteral("insert into scratch (n) values (1); delete from scratch"));
    EXPECT_THROW(twoStatements.execute(), DatabaseError);
    EXPECT_EQ(test::scalar(connection, QStringLiteral("select count(*) from scratch")).asInt(), 0);

    // Only whitespace and a comment after the semicolon do not count as a further statement.
    Query trailing(connection, QStringLiteral("insert into scratch (n) values (1); -- done\n"));
    EXPECT_EQ(trailing.execute(), 1);
    // A text holding no statement at all is an error too.
    Query empty(connection, QStringLiteral("  -- nothing"));
    EXPECT_THROW(empty.open(), DatabaseError);
}

TEST_F(QueryTest, NeedsAnOpenConnection)
{
    // Constructing the Query on a closed connection raises nothing; the failure comes at open.
    connection.close();
    Query query(connection, QStringLiteral("select 1"));
    EXPECT_THROW(query.open(), DatabaseError);
}

// One row of the conversion table: a stored QVariant and what each Field accessor should make of
// it.
struct FieldCase {
    const char* name;
    QVariant value;
    bool asBool;
    qint64 asInt;
    double asFloat;
    const char* asText;
};

// Names each parameter in gtest output by its case name instead of its bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class FieldConversion : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldConversion, ReadsEveryStoredKind)
{
    const FieldCase& c = GetParam();
    // A Field built straight from a QVariant, without a database.
    const Field field(c.value);
    EXPECT_EQ(field.asBool(), c.asBool);
    EXPECT_EQ(field.asInt(), c.asInt);
    EXPECT_DOUBLE_EQ(field.asFloat(), c.asFloat);
    EXPECT_EQ(field.asText().toStdString(), c.asText);
}

// Numbers are true when nonzero, and asInt truncates floats toward zero (-2.75 gives -2). A
// float's text is the shortest one that reads back exactly. Number texts convert with blanks
// around them, and of the texts here only True, YES and -1 read as true.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldConversion,
    ::testing::Values(FieldCase{"Null", QVariant(), false, 0, 0.0, ""},
                      FieldCase{"JetTrue", QVariant(qint64(-1)), true, -1, -1.0, "-1"},
                      FieldCase{"JetFalse", QVariant(qint64(0)), false, 0, 0.0, "0"},
                      FieldCase{"Float", QVariant(-2.75), true, -2, -2.75, "-2.75"},
                      FieldCase{"WholeFloat", QVariant(100.0), true, 100, 100.0, "100"},
                      FieldCase{"ShortestExactFloat", QVariant(0.1 + 0.2), true, 0, 0.1 + 0.2, "0.30000000000000004"},
                      FieldCase{"NumberText", QVariant(QStringLiteral(" 42 ")), false, 42, 42.0, " 42 "},
                      FieldCase{"DecimalText", QVariant(QStringLiteral("2.5")), false, 2, 2.5, "2.5"},
                      FieldCase{"TrueText", QVariant(QStringLiteral("True")), true, 0, 0.0, "True"},
                      FieldCase{"YesText", QVariant(QStringLiteral("YES")), true, 0, 0.0, "YES"},
                      FieldCase{"MinusOneText", QVariant(QStringLiteral("-1")), true, -1, -1.0, "-1"},
                      FieldCase{"OtherText", QVariant(QStringLiteral("FALSE")), false, 0, 0.0, "FALSE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldDateTime, NumbersAreDayNumbersAndTextsAreParsed)
{
    // Numbers are day counts with the fraction as time of day. Dotted day-first texts are parsed,
    // and a bare time gives only seconds of day (01:30:00 gives 5400). Unparsable text and NULL
    // give the default DateTime.
    EXPECT_EQ(Field(QVariant(46083.5)).asDateTime(), DateTime::fromCivil(2026, 3, 2, 12));
    EXPECT_EQ(Field(QVariant(qint64(2))).asDateTime(), DateTime::fromCivil(1900, 1, 1));
    EXPECT_EQ(Field(QVariant(QStringLiteral("02.03.2026 09:01:00"))).asDateTime(),
              DateTime::fromCivil(2026, 3, 2, 9, 1));
    EXPECT_EQ(Field(QVariant(QStringLiteral("01:30:00"))).asDateTime().secondsOfDay(), 5400);
    EXPECT_EQ(Field(QVariant(QStringLiteral("soon"))).asDateTime(), DateTime());
    EXPECT_EQ(Field().asDateTime(), DateTime());
}

}  // namespace
}  // namespace keldrin

namespace keldrin {
namespace {

TEST_F(QueryTest, CompiledStatementFollowsTheConnectionToAnotherFile)
{
    Query insert(connection, QStringLiteral("insert into scratch (n) values (:n)"));
    insert.setParam(QStringLiteral("n"), qint64{1});
    insert.execute();

    // Reopening another file must not run a statement compiled for the old one.
    const QString other = folder.file(QStringLiteral("other.mdb"));
    ASSERT_TRUE(QFile::copy(folder.file(QStringLiteral("Log.mdb")), other));
    // The same Connection object is reopened on the copy, this time without WAL, while the Query
    // still holds the statement it compiled for Log.mdb.
    connection.open(logdb::connectionText(other), OpenMode::ReadWrite);
    connection.executeScript(QStringLiteral("create table scratch (n integer)"));
    insert.setParam(QStringLiteral("n"), qint64{2});
    // execute must compile the statement again for the new file: one row changed, and the select
    // below finds only n = 2 in the copy's table.
    EXPECT_EQ(insert.execute(), 1);
    Query count(connection, QStringLiteral("select n from scratch"));
    count.open();
    ASSERT_EQ(count.rowCount(), 1);
    EXPECT_EQ(count.field(0).asInt(), 2);
}

}  // namespace
}  // namespace keldrin

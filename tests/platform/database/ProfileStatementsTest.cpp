// The profile statements against a copy of the profile template: the Users
// writes carry hostile values as literals, and every value reads back exactly.

#include "shared/ProfileStatements.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/ScheduleFormat.h"
#include "shared/UserPolicy.h"
#include "tests/platform/database/DatabaseTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QList>

namespace keldrin {
namespace {

using test::scalar;

// The Users column count as an int, used for loops and rowCount comparisons.
constexpr int kColumnCount = static_cast<int>(kUsersColumnCount);

// The kind of a Users column as a letter: Flag, Hour (time), Text, Memo, Number.
char kindOf(int index)
{
    // Indexed by the enum value of the column kind, so this letter order must follow the enum's
    // order.
    static const char letters[] = {'F', 'H', 'T', 'M', 'N'};
    return letters[static_cast<int>(usersColumns()[static_cast<size_t>(index)].kind)];
}

QString columnName(int index)
{
    QString name = usersColumns()[static_cast<size_t>(index)].name;
    return name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
}

QString schedule()
{
    // An all-zero grid with one cell set, so the schedule column holds a non-trivial text.
    ScheduleGrid grid{};
    grid[23][6] = 1;
    return scheduleToText(grid);
}

// One account's row: the literals of the write statements and what each
// column must read back as.
struct UserRow {
    QString account;
    QStringList literals;  // all 47, the account name first
    QList<QVariant> expected;  // bool, seconds of day (int), text, or number (double)

    // Update statements take every column but the first, the account name, which updateUser is
    // given separately to match the row.
    QStringList updateLiterals() const { return literals.mid(1); }
};

// Builds the literals and expected values column by column by kind. seed shifts every pick so that
// rows built with different seeds differ. For example, with seed 0 a flag at index i is false
// exactly when i is a multiple of 3.
UserRow makeRow(const QString& account, int seed)
{
    // Texts that must survive as literals: quotes, a parameter-like name, separators, a path with
    // backslashes, non-ASCII, comment markers, a statement-breaking fragment, and an empty string.
    static const QStringList texts = {
        QStringLiteral("kid's"),
        QStringLiteral(":LockCD"),
        QStringLiteral("a;b;"),
        QStringLiteral("C:\\Program Files\\x.exe"),
        QStringLiteral("Ärger ñ 日本"),
        QStringLiteral("x -- y"),
        QStringLiteral("/* z"),
        QStringLiteral("say \"hi\"'); drop table Users; --"),
        QString(),
    };
    // Each time text with the seconds of day it must read back as. 9:05:00 has a one-digit hour:
    // 9*3600 + 5*60 = 32700.
    static const QList<std::pair<QString, int>> times = {
        {QStringLiteral("01:30:00"), 5400}, {QStringLiteral("00:00:00"), 0},     {QStringLiteral("23:59:00"), 86340},
        {QStringLiteral("9:05:00"), 32700}, {QStringLiteral("12:00:00"), 43200}, {QStringLiteral("00:45:00"), 2700},
    };
    UserRow row{account, {}, {}};
    for (int i = 0; i < kColumnCount; ++i) {
        const int pick = i + seed;
        switch (kindOf(i)) {
        case 'F': {
            const bool value = pick % 3 != 0;
            row.literals << profiledb::flagLiteral(value);
            row.expected << value;
            break;
        }
        case 'H': {
            const auto& [text, seconds] = times[pick % times.size()];
            row.literals << profiledb::textLiteral(text);
            row.expected << seconds;
            break;
        }
        case 'N':
            row.literals << profiledb::textLiteral(QString::number(100 + seed));
            // Written as a text literal but expected back as a double, so the stored value must be
            // numeric.
            row.expected << double(100 + seed);
            break;
        default: {
            // Column 0 always holds the account and column 2 the schedule text. Other text and
            // memo columns cycle through the hostile texts.
            const QString text = i == 0 ? account : i == 2 ? schedule() : texts[pick % texts.size()];
            row.literals << profiledb::textLiteral(text);
            row.expected << text;
            break;
        }
        }
    }
    return row;
}

class ProfileStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test opens the editor connection on a new profile named KIDS, created in the
        // temporary folder.
        connection.open(profiledb::editorConnectionText(folder.createProfile(QStringLiteral("KIDS"))),
                        OpenMode::ReadWrite);
    }

    void expectRow(Query& query, const UserRow& row)
    {
        ASSERT_EQ(query.rowCount(), 1) << row.account.toStdString();
        for (int i = 0; i < kColumnCount; ++i) {
            const Field field = query.field(columnName(i));
            const QVariant& expected = row.expected[i];
            const std::string where = row.account.toStdString() + " " + columnName(i).toStdString();
            switch (kindOf(i)) {
            case 'F':
                // Flags must be stored as integer -1 or 0, and asBool must map them back.
                EXPECT_EQ(field.raw(), QVariant(qint64(expected.toBool() ? -1 : 0))) << where;
                EXPECT_EQ(field.asBool(), expected.toBool()) << where;
                break;
            case 'H':
                // Time columns must not stay text, and must read back with a zero date part and
                // the expected seconds of day.
                EXPECT_NE(field.raw().typeId(), QMetaType::QString) << where << " stayed text";
                EXPECT_EQ(field.asDateTime().secondsOfDay(), expected.toInt()) << where;
                EXPECT_EQ(field.asDateTime().datePart(), DateTime()) << where;
                break;
            case 'N':
                EXPECT_EQ(field.raw(), expected) << where;
                break;
            default:
                EXPECT_EQ(field.asText(), expected.toString()) << where;
            }
        }
    }

    void expectStored(const UserRow& row)
    {
        // Read twice, once with the account as a literal through selectUser and once bound to
        // DATA's UserName parameter, so both lookups must give the same row.
        Query byLiteral(connection, profiledb::selectUser(row.account));
        byLiteral.open();
        expectRow(byLiteral, row);
        Query byParameter(connection, profiledb::DATA);
        byParameter.setParam(QStringLiteral("UserName"), row.account);
        byParameter.open();
        expectRow(byParameter, row);
    }

    test::TempProgramFolder folder;
    test::FakeClock clock;
    Connection connection{clock};
};

TEST_F(ProfileStatements, TemplateHasTheUsersColumnsInOrderWithTheirKinds)
{
    Query columns(connection, QStringLiteral("select name, type from pragma_table_info('Users')"));
    columns.open();
    ASSERT_EQ(columns.rowCount(), kColumnCount);
    const QHash<char, QString> declared = {
        {'F', "BIT"}, {'H', "DATETIME"}, {'T', "TEXT"}, {'M', "LONGTEXT"}, {'N', "DOUBLE"}};
    for (int i = 0; !columns.eof(); columns.next(), ++i) {
        // Names are compared case-insensitively, and types by the kind's letter.
        EXPECT_EQ(columns.field(0).asText().toLower(), columnName(i).toLower()) << i;
        EXPECT_EQ(columns.field(1).asText(), declared.value(kindOf(i))) << columnName(i).toStdString();
    }
    // The template's main table starts empty, so insertMain later adds its only row.
    EXPECT_EQ(scalar(connection, QStringLiteral("select count(*) from main")).asInt(), 0);
}

TEST_F(ProfileStatements, InsertedAccountReadsBackExactly)
{
    // The account name itself contains an apostrophe, testing the account literal as well as the
    // column literals.
    const UserRow row = makeRow(QStringLiteral("kid's"), 0);
    Query insert(connection, profiledb::insertUser(row.literals));
    EXPECT_EQ(insert.execute(), 1);
    expectStored(row);
}

TEST_F(ProfileStatements, PolicyReaderFillsEveryMemberFromItsColumn)
{
    const UserRow row = makeRow(QStringLiteral("kid"), 1);
    Query insert(connection, profiledb::insertUser(row.literals));
    ASSERT_EQ(insert.execute(), 1);
    Query select(connection, profiledb::selectUser(row.account));
    select.open();
    const UserPolicy policy = readUserPolicy(select);
    for (int i = 0; i < kColumnCount; ++i) {
        const QVariant& expected = row.expected[i];
        // Each column entry holds a pointer to a UserPolicy member. Visiting it picks the
        // comparison that matches the member's type.
        std::visit(
            [&](auto member) {
                const auto& value = policy.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>)
                    EXPECT_EQ(value, expected.toBool()) << columnName(i).toStdString();
                else if constexpr (std::is_same_v<Value, DateTime>)
                    EXPECT_EQ(value.secondsOfDay(), expected.toInt()) << columnName(i).toStdString();
                else if constexpr (std::is_same_v<Value, double>)
                    EXPECT_EQ(value, expected.toDouble()) << columnName(i).toStdString();
                else
                    EXPECT_EQ(value, expected.toString()) << columnName(i).toStdString();
            },
            usersColumns()[static_cast<size_t>(i)].member);
    }

    Query nobody(connection, profiledb::selectUser(QStringLiteral("nobody")));
    nobody.open();
    // A select that finds no row must give a default UserPolicy.
    EXPECT_EQ(readUserPolicy(nobody), UserPolicy{});
}

TEST_F(ProfileStatements, UpdateChangesOnlyItsAccount)
{
    const UserRow kid = makeRow(QStringLiteral("Ärger ñ 日本"), 0);
    const UserRow other = makeRow(QStringLiteral("a;b"), 2);
    for (const UserRow& row : {kid, other}) {
        Query insert(connection, profiledb::insertUser(row.literals));
        ASSERT_EQ(insert.execute(), 1);
    }

    // Same account, seed 1, so the other columns get shifted values. The other account must still
    // read back exactly as inserted.
    const UserRow changed = makeRow(kid.account, 1);
    Query update(connection, profiledb::updateUser(changed.updateLiterals(), kid.account));
    EXPECT_EQ(update.execute(), 1);
    expectStored(changed);
    expectStored(other);
}

TEST_F(ProfileStatements, MainRowIsInsertedThenUpdatedWithParameters)
{
    Query insert(connection,
                 profiledb::insertMain(QStringLiteral("pa'ss:word"), QStringLiteral("hint -- ñ"), true, false,
                                       QStringLiteral("01:00:00"), QStringLiteral("/home/kid/shots; x")));
    EXPECT_EQ(insert.execute(), 1);

    Query main(connection, profiledb::MainData);
    auto expectMain = [&](const char* password, const char* hint, bool stat, bool screens, const char* every,
                          const char* path) {
        main.open();
        ASSERT_EQ(main.rowCount(), 1);
        EXPECT_EQ(main.field(QStringLiteral("password")).asText(), QString::fromUtf8(password));
        EXPECT_EQ(main.field(QStringLiteral("HINTPASS")).asText(), QString::fromUtf8(hint));
        EXPECT_EQ(main.field(QStringLiteral("enablestat")).asBool(), stat);
        EXPECT_EQ(main.field(QStringLiteral("makescreen")).asBool(), screens);
        // screentime is compared as raw text, unlike the Users time columns, which must not stay
        // text.
        EXPECT_EQ(main.field(QStringLiteral("screentime")).raw(), QVariant(QString::fromUtf8(every)));
        EXPECT_EQ(main.field(QStringLiteral("screenpath")).asText(), QString::fromUtf8(path));
    };
    expectMain("pa'ss:word", "hint -- ñ", true, false, "01:00:00", "/home/kid/shots; x");

    auto bindSettings = [](Query& update, bool stat, bool screens, const QString& every, const QString& path) {
        update.setParam(QStringLiteral("enablestat"), stat);
        update.setParam(QStringLiteral("makescreen"), screens);
        update.setParam(QStringLiteral("screentime"), every);
        update.setParam(QStringLiteral("screenpath"), path);
    };
    // Updates the settings only: password and hint must stay as inserted.
    Query withoutPassword(connection, profiledb::UpdateMainWithoutPassword);
    bindSettings(withoutPassword, false, true, QStringLiteral("00:30:00"), QStringLiteral("/tmp/a'b"));
    EXPECT_EQ(withoutPassword.execute(), 1);
    expectMain("pa'ss:word", "hint -- ñ", false, true, "00:30:00", "/tmp/a'b");

    Query withPassword(connection, profiledb::UpdateMainWithPassword);
    withPassword.setParam(QStringLiteral("password"), QStringLiteral("new'one"));
    withPassword.setParam(QStringLiteral("hintpass"), QStringLiteral("日本"));
    bindSettings(withPassword, true, true, QStringLiteral("02:00:00"), QStringLiteral("/srv"));
    EXPECT_EQ(withPassword.execute(), 1);
    expectMain("new'one", "日本", true, true, "02:00:00", "/srv");
}

TEST_F(ProfileStatements, AccountNameIsMatchedExactly)
{
    const UserRow row = makeRow(QStringLiteral("kid"), 0);
    Query insert(connection, profiledb::insertUser(row.literals));
    insert.execute();
    // A near miss, a prefix and a text that would make the condition always true if left unquoted
    // must all find nothing.
    for (const char* other : {"kid'", "ki", "' or '1'='1"}) {
        Query select(connection, profiledb::selectUser(QString::fromUtf8(other)));
        select.open();
        EXPECT_TRUE(select.isEmpty()) << other;
    }
}

}  // namespace
}  // namespace keldrin

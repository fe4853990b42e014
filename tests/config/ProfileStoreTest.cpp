// The configuration program's profile store against a copy of the template:
// rows written as literals read back unchanged by the enforcer's policy load,
// whatever the text and the locale; main's password rules; failures change
// nothing.

#include "config/profile/ProfileStore.h"
#include "config/policy/EditedPolicy.h"
#include "platform/database/DatabaseError.h"
#include "shared/ProfilePassword.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <sqlite3.h>

namespace keldrin::config {
namespace {

class ProfileStoreTest : public ::testing::Test {
protected:
    ProfileStoreTest() { store.setPath(program.createProfile(QStringLiteral("KIDS"))); }

    MainSettingsInput mainInput(bool editorOpen = false, const QString& password = {}, const QString& hint = {})
    {
        MainSettingsInput main;
        main.passwordEditorOpen = editorOpen;
        main.password = password;
        main.hint = hint;
        main.enableStat = true;
        main.makeScreens = true;
        main.screenPeriod = QTime(1, 30);
        main.screenFolder = QStringLiteral("/var/shots");
        return main;
    }

    test::TempProgramFolder program;
    test::FakeClock clock;
    ProfileStore store{clock};
};

TEST_F(ProfileStoreTest, ARowWithHostileTextsReadsBackUnchangedByTheEnforcer)
{
    const UserPolicy written = toRow(test::busyPolicy(), test::hostileText());

    store.save(mainInput(), written);

    EXPECT_EQ(test::enforcerReadsUser(store.path(), test::hostileText()), written);
    EXPECT_EQ(store.readUser(test::hostileText()), written);
}

TEST_F(ProfileStoreTest, FirstSaveInsertsLaterSavesUpdateOnlyThatAccount)
{
    const UserPolicy anna = toRow(test::busyPolicy(), QStringLiteral("anna"));
    EditedPolicy other;
    other.MesEdit = QStringLiteral("bob's message");
    const UserPolicy bob = toRow(other, QStringLiteral("bob"));
    store.save(mainInput(), anna);
    store.save(mainInput(), bob);

    UserPolicy changed = anna;
    changed.custMess = QStringLiteral("changed");
    store.save(mainInput(), changed);
    store.save(mainInput(), changed);  // saving again changes nothing

    EXPECT_EQ(store.readUser(QStringLiteral("anna")), changed);
    EXPECT_EQ(store.readUser(QStringLiteral("bob")), bob);
    EXPECT_EQ(store.readUser(QStringLiteral("carl")), std::nullopt);
}

TEST_F(ProfileStoreTest, TimesAndNumbersAreWrittenInOneFormWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EditedPolicy policy;
    policy.TimeBreak = QTime(13, 5);
    policy.trafVal = 1500;
    store.save(mainInput(), toRow(policy, QStringLiteral("anna")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto row = test::enforcerReadsUser(store.path(), QStringLiteral("anna"));
    QLocale::setDefault(before);

    ASSERT_TRUE(row);
    EXPECT_EQ(row->periodBreak, DateTime::fromTime(13, 5));
    EXPECT_EQ(row->trafLimit, 1500.0);
    EXPECT_EQ(test::enforcerReadsSettings(store.path()).screentime, QStringLiteral("01:30:00"));
    EXPECT_EQ(profileTimeText(DateTime::fromTime(9, 5)), QStringLiteral("09:05:00"));
    EXPECT_EQ(profileNumberText(2.5), QStringLiteral("2.5"));
}

TEST_F(ProfileStoreTest, EmptyMainIsInsertedWithTheEditorsFieldsAsTheyStand)
{
    store.save(mainInput(false, QStringLiteral("secret"), QStringLiteral("pet's name")), std::nullopt);

    const ProfileSettings settings = store.readSettings();
    EXPECT_TRUE(isHashedProfilePassword(settings.password));
    EXPECT_TRUE(profilePasswordMatches(settings.password, QStringLiteral("secret")));
    EXPECT_EQ(settings.hintpass, QStringLiteral("pet's name"));
    EXPECT_TRUE(settings.enablestat);
    EXPECT_EQ(settings.screentime, QStringLiteral("01:30:00"));
    EXPECT_EQ(settings.screenpath, QStringLiteral("/var/shots"));
}

TEST_F(ProfileStoreTest, MainIsUpdatedWithThePasswordOnlyFromTheOpenEditor)
{
    program.runSql(store.path(),
                   QStringLiteral("INSERT INTO main ([password], hintpass) VALUES ('legacy', 'old hint')"));

    store.save(mainInput(false, QStringLiteral("ignored"), QStringLiteral("ignored")), std::nullopt);
    ProfileSettings settings = store.readSettings();
    EXPECT_EQ(settings.password, QStringLiteral("legacy"));
    EXPECT_EQ(settings.hintpass, QStringLiteral("old hint"));
    EXPECT_TRUE(settings.makescreen);

    // The legacy plain text becomes a hash at the next save of the password.
    store.save(mainInput(true, QStringLiteral("n3w"), QStringLiteral("new hint")), std::nullopt);
    settings = store.readSettings();
    EXPECT_TRUE(isHashedProfilePassword(settings.password));
    EXPECT_TRUE(profilePasswordMatches(settings.password, QStringLiteral("n3w")));
    EXPECT_FALSE(profilePasswordMatches(settings.password, QStringLiteral("legacy")));
    EXPECT_EQ(settings.hintpass, QStringLiteral("new hint"));
}

TEST_F(ProfileStoreTest, APasswordOpenedInAnOlderFormIsHashedAnewAtTheNextSave)
{
    const struct {
        const char* name;
        QString stored;
    } cases[] = {
        {"legacy plain text", QStringLiteral("legacy")},
        {"hash of fewer rounds", hashProfilePassword(QStringLiteral("legacy"), 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program.runSql(store.path(),
                       QStringLiteral("DELETE FROM main; INSERT INTO main ([password], hintpass) "
                                      "VALUES ('%1', 'hint')")
                           .arg(c.stored));
        store.rememberLogin(c.stored, QStringLiteral("legacy"));
        store.save(mainInput(), std::nullopt);

        const ProfileSettings settings = store.readSettings();
        EXPECT_TRUE(profilePasswordMatches(settings.password, QStringLiteral("legacy")));
        EXPECT_FALSE(profilePasswordNeedsNewHash(settings.password)) << settings.password.toStdString();
        EXPECT_EQ(settings.hintpass, QStringLiteral("hint"));
        EXPECT_TRUE(settings.makescreen) << "the rest of the save is written too";
    }
}

TEST_F(ProfileStoreTest, APasswordChangedSinceTheLoginIsLeftAlone)
{
    program.runSql(store.path(), QStringLiteral("INSERT INTO main ([password]) VALUES ('legacy')"));
    store.rememberLogin(QStringLiteral("legacy"), QStringLiteral("legacy"));
    program.runSql(store.path(), QStringLiteral("UPDATE main SET [password]='changed'"));
    store.save(mainInput(), std::nullopt);
    EXPECT_EQ(store.readSettings().password, QStringLiteral("changed"));
}

TEST_F(ProfileStoreTest, AFailingRowWriteLeavesMainUnchanged)
{
    program.runSql(store.path(),
                   QStringLiteral("INSERT INTO main ([password], enablestat) VALUES ('pw', 0);"
                                  "DROP TABLE Users;"));

    EXPECT_THROW(store.save(mainInput(), toRow(EditedPolicy{}, QStringLiteral("anna"))), DatabaseError);
    EXPECT_FALSE(store.readSettings().enablestat);
}

TEST_F(ProfileStoreTest, MissingOrCorruptProfilesFailWithTheEnginesMessageAndCreateNothing)
{
    const QString missing = program.file("Profile/GONE.kdn");
    store.setPath(missing);
    EXPECT_FALSE(store.fileExists());
    EXPECT_THROW(store.readSettings(), DatabaseError);
    EXPECT_THROW(store.save(mainInput(), toRow(EditedPolicy{}, QStringLiteral("anna"))), DatabaseError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString corrupt = program.file("Profile/BROKEN.kdn");
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    store.setPath(corrupt);
    try {
        store.readUser(QStringLiteral("anna"));
        ADD_FAILURE() << "a corrupt profile was read";
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(QString::fromStdString(error.what()).isEmpty());
    }
}

// Every account's enforcer may read the profile, and a child can hold a read
// transaction open on it as long as it likes: the save still goes through at
// once, the reader keeps the profile it opened, and the next reader gets the
// new one whole, with the old file's mode and nothing left beside it.
TEST_F(ProfileStoreTest, AReaderHoldingTheProfileOpenDoesNotBlockTheSave)
{
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(store.path()).constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    const auto countRows = [reader] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(reader, "select count(*) from Users", -1, &statement, nullptr);
        sqlite3_step(statement);
        const int rows = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return rows;
    };
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(countRows(), 0);  // holds the read lock from here on

    EXPECT_NO_THROW(store.save(mainInput(), toRow(EditedPolicy{}, QStringLiteral("anna"))));

    EXPECT_EQ(countRows(), 0) << "the reader keeps the profile it opened";
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_TRUE(test::enforcerReadsUser(store.path(), QStringLiteral("anna")));
    EXPECT_EQ(test::modeOf(store.path()), 0644u);
    EXPECT_EQ(QDir(program.file("Profile")).entryList(QDir::Files | QDir::Hidden), QStringList{"KIDS.kdn"});
}

TEST(ProfileStoreFormats, ScreenPeriodReadsAnyTimeTextTheEnforcerReads)
{
    const struct {
        const char* text;
        QTime period;
    } cases[] = {
        {"01:30:00", QTime(1, 30)}, {"1:30", QTime(1, 30)}, {"00:05", QTime(0, 5)},
        {"", QTime(0, 0)},          {"1.30", QTime(0, 0)},  {"25:00", QTime(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenPeriodFromText(QString::fromLatin1(c.text)), c.period) << c.text;
}

}  // namespace
}  // namespace keldrin::config

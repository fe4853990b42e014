// The profile editor, the profile name window and the log-in window, driven
// through the main window: listing, opening, creating, deleting, and saving
// the password.

#include "config/window/LoginDialog.h"
#include "config/window/ProfileEditor.h"
#include "platform/registry/Registry.h"
#include "shared/ProfilePassword.h"
#include "shared/SettingsKey.h"
#include "tests/config/MainWindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

namespace keldrin::config {
namespace {

using test::clickButton;
using test::logIn;

class ProfileWindowsTest : public test::MainWindowFixture {
protected:
    // An editor session: `act` runs inside the modal editor, then the editor
    // closes with the button `close`.
    static test::ScriptedPrompter::DialogHandler inEditor(std::function<void(ProfileEditor&)> act,
                                                          const QString& close = QStringLiteral("OK"))
    {
        // The handler returns clickButton's result code, which the prompter hands back as the
        // modal result of the dialog the window opened, so the button named by `close` decides how
        // the editor ends.
        return [act = std::move(act), close](QDialog& dialog) {
            // The cast is unchecked, so this handler may only be queued where the next modal
            // dialog the window opens is the profile editor.
            act(static_cast<ProfileEditor&>(dialog));
            return clickButton(dialog, close);
        };
    }

    // The fields are found by their object names Pass1, Pass2 and PassHint. setText emits
    // textChanged, so whatever the editor ties to these fields reacts as it would to typing.
    static void typePasswords(ProfileEditor& editor, const QString& password, const QString& confirmation,
                              const QString& hint = {})
    {
        editor.findChild<QLineEdit*>(QStringLiteral("Pass1"))->setText(password);
        editor.findChild<QLineEdit*>(QStringLiteral("Pass2"))->setText(confirmation);
        editor.findChild<QLineEdit*>(QStringLiteral("PassHint"))->setText(hint);
    }

    // Answers the profile name window: the name goes into sEdit1, then OK is pressed.
    static test::ScriptedPrompter::DialogHandler typeName(const QString& name)
    {
        return [name](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("sEdit1"))->setText(name);
            return clickButton(dialog, QStringLiteral("OK"));
        };
    }

    // Reads the password from the profile file the way the enforcer does, so the tests check what
    // the enforcer will see, not what the editor's widgets show.
    QString storedPassword() { return test::enforcerReadsSettings(profile).password; }
};

TEST_F(ProfileWindowsTest, ALowerCaseFileIsListedInCapitalsInBothListsAndOpens)
{
    // The fixture's own profile is removed so the lower-case file is the only entry in both lists.
    QFile::remove(profile);
    profile = program.file("Profile/kids.kdn");
    ASSERT_TRUE(QFile::copy(program.file("sr.dll"), profile));
    storeActiveProfile(QStringLiteral("KIDS"));
    makeWindow();
    QStringList loginList;
    // Copies the log-in window's combo items before logging in with the empty password, since the
    // dialog is gone once startUp returns.
    prompter.dialogs.push_back([&loginList](QDialog& dialog) {
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("ProfileList"));
        for (int i = 0; i < list->count(); ++i)
            loginList << list->itemText(i);
        return logIn(QString())(dialog);
    });

    window->startUp();

    EXPECT_EQ(window->profileEditor().entries(), QStringList{"KIDS"});
    EXPECT_EQ(loginList, QStringList{"KIDS"});
    // The stored name is in capitals, but the path opened is the lower-case file.
    EXPECT_EQ(window->currentProfilePath(), profile);
}

TEST_F(ProfileWindowsTest, ANameWithADotIsListedShortAndOpeningItOffersToCreateIt)
{
    // Only the part before the first dot is listed, so "my.kids" shows as MY, and setting MY
    // active looks for a file that does not exist.
    ASSERT_TRUE(QFile::copy(program.file("sr.dll"), program.file("Profile/my.kids.kdn")));
    startLoggedIn();
    // Answers No to the question whether to create the profile that Set Active raises.
    prompter.answers.push_back(QMessageBox::No);
    prompter.dialogs.push_back(inEditor([](ProfileEditor& editor) {
        editor.selectEntry(QStringLiteral("MY"));
        editor.findChild<QPushButton*>(QStringLiteral("sButton4"))->click();  // Set Active
    }));

    window->showProfileParameters();

    EXPECT_EQ(window->profileEditor().entries(), (QStringList{"FAMILY", "MY"}));
    EXPECT_EQ(prompter.texts(), QStringList{"Profile does not exists, create it now."});
    // Even after No, the window points at MY.kdn, not at the dotted file.
    EXPECT_EQ(window->currentProfilePath(), program.file("Profile/MY.kdn"));
}

TEST_F(ProfileWindowsTest, CreatingUnderAnExistingNameAndAnsweringNoAsksAgainWithMyProfile)
{
    startLoggedIn();
    QString secondProposal;
    // Handlers are used in the order the window opens its dialogs: the name window, the "already
    // exist" question, then the name window again.
    prompter.dialogs.push_back(typeName(QStringLiteral("family")));
    prompter.answers.push_back(QMessageBox::No);
    prompter.dialogs.push_back([&secondProposal](QDialog& dialog) {
        secondProposal = dialog.findChild<QLineEdit*>(QStringLiteral("sEdit1"))->text();
        // Cancel on the second name window ends creation, so the entries stay as they were.
        return clickButton(dialog, QStringLiteral("Cancel"));
    });

    window->createNewProfile();

    ASSERT_EQ(prompter.messages.size(), 1u);
    // "family" matches the existing FAMILY although typed in lower case.
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Profile already exist"));
    EXPECT_EQ(secondProposal, QStringLiteral("My profile"));
    EXPECT_EQ(window->profileEditor().entries(), QStringList{"FAMILY"});
}

TEST_F(ProfileWindowsTest, ANewProfileIsMadeFromTheTemplateAndOpensWithTheEmptyPassword)
{
    startLoggedIn();
    prompter.dialogs.push_back(typeName(QStringLiteral("Kids 2")));
    // A new profile is opened at once, so a log-in window follows the name window; the empty
    // password opens it.
    prompter.dialogs.push_back(logIn(QString()));

    window->createNewProfile();

    // The file keeps the case and the space as typed, while the list shows the name in capitals.
    const QString created = program.file("Profile/Kids 2.kdn");
    EXPECT_TRUE(QFile::exists(created));
    EXPECT_EQ(test::modeOf(created), 0644u);
    EXPECT_EQ(window->profileEditor().selectedEntry(), QStringLiteral("KIDS 2"));
    EXPECT_EQ(window->currentProfilePath(), created);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ProfileWindowsTest, ANameThatWouldLeaveTheFolderIsRefusedAndAskedAgain)
{
    startLoggedIn();
    bool keptOpen = false;
    // The same dialog is answered twice: first with a name holding "/", which must be refused
    // without closing, then with "good".
    prompter.dialogs.push_back([&keptOpen](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("sEdit1"))->setText(QStringLiteral("../evil"));
        // A result other than Accepted means the window stayed open after the refusal.
        keptOpen = clickButton(dialog, QStringLiteral("OK")) != QDialog::Accepted;
        return typeName(QStringLiteral("good"))(dialog);
    });
    prompter.dialogs.push_back(logIn(QString()));

    window->createNewProfile();

    EXPECT_TRUE(keptOpen);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(QStringLiteral("\"/\"")));
    // "../evil" would have landed in the program folder, one level above Profile.
    EXPECT_FALSE(QFile::exists(program.file("evil.kdn")));
    EXPECT_TRUE(QFile::exists(program.file("Profile/good.kdn")));
}

TEST_F(ProfileWindowsTest, ApplyRefusesUnconfirmedOrEmptyPasswordsAndWritesNothing)
{
    const struct {
        const char* what;
        const char* password;
        const char* confirmation;
        const char* title;
        const char* text;
    } cases[] = {
        {"both empty", "", "", "Password input",
         "Please input the password for the profile to prohibit access to not authorised userse."},
        {"confirmation empty", "pw", "", "Passwords not confirmed",
         "Passwords are not confirmed. Please check CAPS-LOCK or  keyboard layout and try again"},
        {"different", "pw", "PW", "Passwords not confirmed",
         "Passwords are not confirmed. Please check CAPS-LOCK or  keyboard layout and try again"},
    };
    startLoggedIn();
    for (const auto& c : cases) {
        // Cleared on each pass so each case counts only its own message.
        prompter.messages.clear();
        prompter.dialogs.push_back(inEditor(
            [&c](ProfileEditor& editor) {
                typePasswords(editor, QString::fromLatin1(c.password), QString::fromLatin1(c.confirmation));
                editor.findChild<QPushButton*>(QStringLiteral("sButton1"))->click();  // Apply
            },
            QStringLiteral("Cancel")));
        window->showProfileParameters();
        ASSERT_EQ(prompter.messages.size(), 1u) << c.what;
        EXPECT_EQ(prompter.messages[0].title, QString::fromLatin1(c.title)) << c.what;
        EXPECT_EQ(prompter.messages[0].text, QString::fromLatin1(c.text)) << c.what;
    }
    // Connection needs a clock. Zero rows in main shows that none of the three Apply presses
    // wrote.
    test::FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::editorConnectionText(profile), OpenMode::ReadOnly);
    EXPECT_EQ(test::scalarInt(connection, QStringLiteral("select count(*) from main")), 0);
}

TEST_F(ProfileWindowsTest, APasswordShorterThanEightCharactersIsWarnedOf)
{
    startLoggedIn();
    std::vector<std::pair<QString, bool>> shown;
    prompter.dialogs.push_back(inEditor([&shown](ProfileEditor& editor) {
        const auto* warning = editor.findChild<QLabel*>(QStringLiteral("PassWarning"));
        for (const char* typed : {"", "1234", "1234567", "12345678", "a much longer one"}) {
            typePasswords(editor, QString::fromLatin1(typed), QString::fromLatin1(typed));
            // isVisibleTo answers whether the label would show once the editor is shown, which
            // does not depend on the editor being on screen.
            shown.emplace_back(QString::fromLatin1(typed), warning->isVisibleTo(&editor));
        }
    }));
    window->showProfileParameters();
    // Only lengths one to seven warn; an empty field shows no warning.
    EXPECT_EQ(shown,
              (std::vector<std::pair<QString, bool>>{
                  {"", false}, {"1234", true}, {"1234567", true}, {"12345678", false}, {"a much longer one", false}}));
}

TEST_F(ProfileWindowsTest, ApplySavesTheHashedPasswordWhichThenOpensTheProfile)
{
    startLoggedIn();
    prompter.dialogs.push_back(inEditor([](ProfileEditor& editor) {
        typePasswords(editor, QStringLiteral("s3cret"), QStringLiteral("s3cret"), QStringLiteral("hint"));
        editor.findChild<QPushButton*>(QStringLiteral("sButton1"))->click();
    }));
    window->showProfileParameters();
    ASSERT_TRUE(prompter.messages.empty());
    EXPECT_TRUE(profilePasswordMatches(storedPassword(), QStringLiteral("s3cret")));
    // The stored value matches the password but does not contain it as plain text.
    EXPECT_FALSE(storedPassword().contains(QStringLiteral("s3cret")));

    // A fresh window reads the saved password from the file. The empty password is tried first and
    // refused, then "s3cret" is accepted.
    makeWindow();
    prompter.dialogs.push_back(logIn(QString()));
    prompter.dialogs.push_back(logIn(QStringLiteral("s3cret")));
    window->startUp();
    // A single failure message means the second log-in succeeded.
    EXPECT_EQ(prompter.texts(), QStringList{"Login failed incorrect password, please try again"});
}

TEST_F(ProfileWindowsTest, ClosingTheEditorWithOkDoesNotChangeThePassword)
{
    // Seeds the profile with a hashed password, so logging in needs "old".
    program.runSql(
        profile,
        QStringLiteral("INSERT INTO main ([password]) VALUES ('%1')").arg(hashProfilePassword(QStringLiteral("old"))));
    makeWindow();
    prompter.dialogs.push_back(logIn(QStringLiteral("old")));
    window->startUp();
    clickAccount(QStringLiteral("anna"));
    // Read after logging in, so the comparison covers only the editor session.
    const QString before = storedPassword();
    prompter.dialogs.push_back(
        inEditor([](ProfileEditor& editor) { typePasswords(editor, QStringLiteral("new"), QStringLiteral("new")); }));

    window->showProfileParameters();

    // Typing a new password and closing with OK, without Apply, leaves the stored hash as it was.
    EXPECT_EQ(storedPassword(), before);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ProfileWindowsTest, DeleteLeavesNoSelectionAndClosingStoresIt)
{
    startLoggedIn();
    QStringList entriesAfter;
    int indexAfter = 0;
    prompter.dialogs.push_back(inEditor([&](ProfileEditor& editor) {
        // FAMILY is the fixture's only profile, so deleting it leaves the list empty.
        editor.selectEntry(QStringLiteral("FAMILY"));
        editor.findChild<QPushButton*>(QStringLiteral("sButton3"))->click();  // Delete
        entriesAfter = editor.entries();
        indexAfter = editor.selectedIndex();
    }));

    window->showProfileParameters();

    EXPECT_FALSE(QFile::exists(profile));
    EXPECT_TRUE(entriesAfter.isEmpty());
    EXPECT_EQ(indexAfter, -1);
    const SettingsKey key(registry);
    EXPECT_EQ(key.text(SettingsKey::ProfileList_Text), QString());
    // The empty selection is index -1, which is stored as the 32-bit word 0xFFFFFFFF.
    EXPECT_EQ(key.dword(SettingsKey::ProfileList_ItemIndex), 0xFFFFFFFFu);
}

TEST_F(ProfileWindowsTest, ClosingTheEditorStoresTheSelectionTheEnforcerReads)
{
    ASSERT_TRUE(QFile::copy(program.file("sr.dll"), program.file("Profile/holiday.kdn")));
    startLoggedIn();
    // HOLIDAY follows FAMILY in the list, so its index is 1. The selection is stored even though
    // the editor closes with Cancel.
    prompter.dialogs.push_back(inEditor([](ProfileEditor& editor) { editor.selectEntry(QStringLiteral("HOLIDAY")); },
                                        QStringLiteral("Cancel")));

    window->showProfileParameters();

    const SettingsKey key(registry);
    EXPECT_EQ(key.text(SettingsKey::ProfileList_Text), QStringLiteral("HOLIDAY"));
    EXPECT_EQ(key.dword(SettingsKey::ProfileList_ItemIndex), 1u);
}

}  // namespace
}  // namespace keldrin::config

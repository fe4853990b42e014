// The main window driven as a parent would, on the offscreen platform: start-up
// and log-in, the account bar, the tab guard, selecting accounts, saving, and
// the profile read back by the enforcer's policy load.

#include "config/window/AccountButton.h"
#include "config/policy/AgePresets.h"
#include "config/window/LoginDialog.h"
#include "config/window/ProgramChooser.h"
#include "platform/database/JetDialect.h"
#include "shared/ProfilePassword.h"
#include "shared/ScheduleFormat.h"
#include "shared/SettingsKey.h"
#include "tests/config/MainWindowFixture.h"
#include "tests/support/ShippedLanguages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

namespace keldrin::config {
namespace {

using test::logIn;

// Title the window gives its critical database message boxes; the corrupt-profile test compares
// the box's title against it.
const QString kTitle = MainWindow::kApplicationTitle;

// A free function rather than a fixture member because the save cases below receive only the
// window. It triggers the first action whose text matches exactly, so if two actions share a
// caption the earlier child wins. When none matches it records a non-fatal failure and returns
// without acting.
void triggerMenu(MainWindow& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
}

// Adds helpers that seed the profile database directly and reach menus and tabs the way a user
// would.
class MainWindowTest : public test::MainWindowFixture {
protected:
    // Writes a Users row for `account` straight into the profile, bypassing the window. A test can
    // then check what selecting the account loads. The policy is turned into a row with toRow,
    // then into SQL literals.
    void insertRow(const EditedPolicy& policy, const QString& account)
    {
        const QStringList literals = userLiterals(toRow(policy, account));
        program.runSql(profile, profiledb::insertUser(literals));
    }

    // Unlike triggerMenu, it returns the action so a test can read its shortcut or trigger it
    // later. When no action matches it returns null after recording a failure.
    QAction* menuAction(const QString& text)
    {
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // Sends a real mouse click to the centre of the tab's rectangle instead of calling
    // setCurrentIndex. This is the path the tab guard refuses without an account, while the View
    // menu still changes tabs. The tab rectangle only has useful geometry once the window is
    // shown.
    void clickTab(int index)
    {
        QTabBar* bar = control<QTabWidget>("MainPage")->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};

// ---- start-up and log-in

TEST_F(MainWindowTest, StartUpRegistersTheEnforcerAndOpensTheStoredProfileBehindItsPassword)
{
    program.runSql(profile,
                   QStringLiteral("INSERT INTO main ([password], hintpass, enablestat, makescreen, screentime, "
                                  "screenpath) VALUES ('%1', 'our dog', -1, 0, '0:20', '/var/shots')")
                       .arg(hashProfilePassword(QStringLiteral("secret"))));
    // Only the window is constructed here; startUp has not run yet. So the Run entry, the
    // autostart file, the config folder and the Skins folder checked next are all made by the
    // constructor.
    makeWindow();
    // readString yields an empty result when the value is absent, so this only checks that the
    // entry exists.
    EXPECT_TRUE(registry.readString(RegistryRoot::LocalMachine,
                                    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                                    QStringLiteral("KDNOE")));
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath(QStringLiteral("autostart/kdnwatch.desktop"))));
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath(QStringLiteral("config/ZRNUtils"))).isDir());
    EXPECT_TRUE(QFileInfo(program.file("Skins")).isDir());

    // Filled by the second log-in handler with the hint label's text, or left empty if the label
    // is hidden from the dialog.
    QString hintShown;
    // The first attempt differs from the stored password only in case. Its rejection shows that
    // matching is case-sensitive, and it causes the failure message and a second RegForm showing
    // the hint.
    prompter.dialogs.push_back(logIn(QStringLiteral("Secret")));
    prompter.dialogs.push_back([&hintShown](QDialog& dialog) {
        auto* hint = dialog.findChild<QLabel*>(QStringLiteral("HintL"));
        hintShown = hint->isVisibleTo(&dialog) ? hint->text() : QString();
        return logIn(QStringLiteral("secret"))(dialog);
    });
    // Runs both queued handlers in order, so both log-in attempts happen inside this one call.
    window->startUp();

    // Both attempts ran the same dialog; a third would have failed, because no handler was left.
    EXPECT_EQ(prompter.dialogsRun, (QStringList{"RegForm", "RegForm"}));
    EXPECT_EQ(prompter.texts(), QStringList{"Login failed incorrect password, please try again"});
    EXPECT_EQ(hintShown, QStringLiteral("Your hint to restore: our dog"));
    EXPECT_FALSE(window->endRequested());
    EXPECT_EQ(window->currentProfilePath(), profile);
    EXPECT_TRUE(control<QCheckBox>("EnableStat")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("MakeScreens")->isChecked());
    EXPECT_EQ(control<QTimeEdit>("ScreenPer")->time(), QTime(0, 20));
    EXPECT_EQ(control<QLineEdit>("ScreenDir")->text(), QStringLiteral("/var/shots"));
}

TEST_F(MainWindowTest, ALegacyPlainPasswordOpensIsHashedAtTheNextSaveAndCancelEndsTheProgram)
{
    // Stores the password as plain text, not a hash, to check that a legacy profile still opens.
    program.runSql(profile, QStringLiteral("INSERT INTO main ([password]) VALUES ('plain')"));
    makeWindow();
    prompter.dialogs.push_back(logIn(QStringLiteral("plain")));
    window->startUp();
    EXPECT_FALSE(window->endRequested());
    // An account is selected first because saveChanges returns false without one, as
    // WithoutAnAccountNothingIsSaved shows.
    clickAccount(QStringLiteral("anna"));
    ASSERT_TRUE(window->saveChanges());
    // Reads the settings back through the enforcer's load, so the hash check applies to what the
    // enforcer will see.
    const QString stored = test::enforcerReadsSettings(profile).password;
    EXPECT_TRUE(isHashedProfilePassword(stored));
    EXPECT_TRUE(profilePasswordMatches(stored, QStringLiteral("plain")));

    // A second window on the same profile. Cancelling its log-in must ask the program to end
    // rather than open the profile.
    makeWindow();
    prompter.dialogs.push_back(test::cancel());
    window->startUp();
    EXPECT_TRUE(window->endRequested());
}

TEST_F(MainWindowTest, WithoutAStoredProfileTheParentIsOfferedToCreateOne)
{
    // An empty machine hive leaves no ProfileList_Text, so there is no active profile name to
    // open.
    program.writeMachineHive(QString());
    makeWindow();
    prompter.answers.push_back(QMessageBox::No);
    window->startUp();

    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Create profile now"));
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Profile does not exists, create it now."));
    EXPECT_TRUE(prompter.dialogsRun.isEmpty());  // no log-in
    EXPECT_EQ(window->currentProfilePath(), program.file("Profile/.kdn"));
}

// ---- the account bar

class AccountBarTest : public test::MainWindowFixture {
protected:
    // Fourteen passwd entries, more than fit the bar. Guest and Administrator appear alongside a
    // lowercase guest and a capitalised Anna, to check which names get a button.
    AccountBarTest()
        : MainWindowFixture("Guest:x:1000:1000::/home/g:/bin/bash\n"
                            "guest:x:1001:1001::/home/g:/bin/bash\n"
                            "Administrator:x:1002:1002::/home/a:/bin/bash\n"
                            "a3:x:1003:1003::/h:/bin/bash\na4:x:1004:1004::/h:/bin/bash\n"
                            "a5:x:1005:1005::/h:/bin/bash\na6:x:1006:1006::/h:/bin/bash\n"
                            "a7:x:1007:1007::/h:/bin/bash\na8:x:1008:1008::/h:/bin/bash\n"
                            "a9:x:1009:1009::/h:/bin/bash\na10:x:1010:1010::/h:/bin/bash\n"
                            "a11:x:1011:1011::/h:/bin/bash\na12:x:1012:1012::/h:/bin/bash\n"
                            "Anna:x:1013:1013::/h:/bin/bash\n")
    {}
};

TEST_F(AccountBarTest, TwelveButtonsStandSideBySideInFileOrderAndTheBarScrolls)
{
    // The window is shown so that the buttons are laid out and the scroll area has a real viewport
    // width.
    makeWindow().show();
    QStringList names;
    for (AccountButton* button : window->accountButtons())
        names << button->account();
    // Guest and Administrator get no button while guest does, so the exclusion matches case
    // exactly. The other twelve keep their passwd order.
    EXPECT_EQ(names, (QStringList{"guest", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "Anna"}));
    for (int i = 0; i < window->accountButtons().size(); ++i) {
        // Each button is 100 pixels wide with a 2-pixel gap, giving a 102-pixel stride from x = 2.
        // For example, button 11 starts at 2 + 1122 = 1124 and ends at 1224.
        EXPECT_EQ(window->accountButtons()[i]->pos(), QPoint(2 + 102 * i, 4)) << i;
        EXPECT_EQ(window->accountButtons()[i]->size(), QSize(100, 100));
    }
    // A positive scroll maximum means the twelve buttons are wider than the visible bar.
    EXPECT_GT(control<QScrollArea>("ButtonsPan")->horizontalScrollBar()->maximum(), 0);
}

// ---- the tab guard

TEST_F(MainWindowTest, WithoutAnAccountTabClicksAreRefusedButTheViewMenuChangesTabs)
{
    // Shown so that the tab bar has geometry for clickTab's mouse click.
    startLoggedIn().show();
    auto* tabs = control<QTabWidget>("MainPage");

    // Without an account, the click leaves the first tab current and produces exactly one "User
    // select" message.
    clickTab(1);
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("User select"));
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Please select user in top bar to start work"));

    // The menu path changes to tab 4 without adding a message, so the guard only refuses tab-bar
    // clicks.
    menuAction(QStringLiteral("Internet"))->trigger();
    EXPECT_EQ(tabs->currentIndex(), 4);
    EXPECT_EQ(prompter.messages.size(), 1u);

    // Once anna is selected, a tab-bar click is accepted and no further message appears.
    clickAccount(QStringLiteral("anna"));
    clickTab(2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(prompter.messages.size(), 1u);
}

// ---- selecting an account

TEST_F(MainWindowTest, RaisingTheDownButtonClosesTheTabsAndSelectingAgainReloads)
{
    // anna's stored row carries "first" as the custom message, so the test can tell a reload apart
    // from what is already on screen.
    EditedPolicy stored;
    stored.MesEdit = QStringLiteral("first");
    insertRow(stored, QStringLiteral("anna"));
    startLoggedIn();

    // The first click selects anna and loads her row into the controls.
    clickAccount(QStringLiteral("anna"));
    EXPECT_EQ(window->currentUser(), QStringLiteral("anna"));
    EXPECT_TRUE(control<QGroupBox>("basicSettings")->isEnabled());
    EXPECT_EQ(control<QLineEdit>("MesEdit")->text(), QStringLiteral("first"));

    clickAccount(QStringLiteral("anna"));
    EXPECT_TRUE(window->currentUser().isEmpty());
    EXPECT_FALSE(window->accountButton(QStringLiteral("anna"))->isChecked());
    EXPECT_FALSE(control<QGroupBox>("basicSettings")->isEnabled());
    for (const char* panel : {"EnableTimeP", "EnableFoldersP", "EnableProgsP", "EnableInetP"})
        EXPECT_FALSE(control<QWidget>(panel)->isEnabled()) << panel;
    EXPECT_EQ(control<QLineEdit>("MesEdit")->text(), QStringLiteral("first"));

    program.runSql(profile, QStringLiteral("UPDATE Users SET CustMess='second'"));
    clickAccount(QStringLiteral("anna"));
    EXPECT_EQ(control<QLineEdit>("MesEdit")->text(), QStringLiteral("second"));

    // Choosing bob pushes anna's button back up, so at most one account button stays pressed.
    clickAccount(QStringLiteral("bob"));
    EXPECT_EQ(window->currentUser(), QStringLiteral("bob"));
    EXPECT_FALSE(window->accountButton(QStringLiteral("anna"))->isChecked());
}

// Selecting anna creates her log database from the Log.mdb template with owner-only permissions,
// and shows no message.
TEST_F(MainWindowTest, SelectingCreatesTheMissingLogDatabaseFromTheTemplate)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    EXPECT_TRUE(QFile::exists(program.file("Log/Log_anna.mdb")));
    EXPECT_EQ(test::modeOf(program.file("Log/Log_anna.mdb")), 0600u);
    EXPECT_TRUE(prompter.messages.empty());

    // With the template gone, bob's log cannot be made. The window warns once but still selects
    // bob.
    QFile::remove(program.file("Log.mdb"));
    clickAccount(QStringLiteral("bob"));
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].title, QStringLiteral("Cannot log file"));
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Log file not found. Program is corrupt. Please check it."));
    EXPECT_EQ(window->currentUser(), QStringLiteral("bob"));  // the policy can still be edited
}

TEST_F(MainWindowTest, AnAccountWithoutRowShowsTheNewAccountValues)
{
    // anna's row is filled with busyPolicy so that every member differs from the new-account
    // values.
    insertRow(test::busyPolicy(), QStringLiteral("anna"));
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    const EditedPolicy anna = window->editedPolicy();

    clickAccount(QStringLiteral("bob"));

    // Starts from anna's shown values and applies the new-account values over them. bob's view
    // must match exactly: any member loadNewAccountValues does not set must keep what anna showed.
    EditedPolicy expected = anna;
    loadNewAccountValues(expected);
    EXPECT_TRUE(window->editedPolicy() == expected);
    EXPECT_TRUE(control<QCheckBox>("EnableTime")->isChecked());
    EXPECT_EQ(control<QTimeEdit>("TimeBreak")->time(), QTime(1, 0));
    EXPECT_TRUE(control<QRadioButton>("ShowMes")->isChecked());
    EXPECT_EQ(control<QLineEdit>("MesEdit")->text(), QStringLiteral("Computer is locked by Keldrin"));
    EXPECT_EQ(control<QComboBox>("OtherActList")->currentText(), QStringLiteral("Log off"));
    EXPECT_EQ(control<QListWidget>("InetWhiteList")->count(), 0);
}

TEST_F(MainWindowTest, StoredValuesAreShownInTheirControls)
{
    // The row is built from a default policy and then individual columns are overridden, to test
    // how the load reads raw column text.
    UserPolicy row = toRow(EditedPolicy{}, QStringLiteral("anna"));
    row.totalWeek = QStringLiteral("120:00");
    row.showMess = true;
    row.otherActions = true;
    // Two sites with a trailing separator must give exactly two list items, with no empty third
    // one.
    row.enabledSites = QStringLiteral("a.org;b.org;");
    program.runSql(profile, profiledb::insertUser(userLiterals(row)));
    EditedPolicy empty;
    insertRow(empty, QStringLiteral("bob"));
    startLoggedIn();

    clickAccount(QStringLiteral("anna"));
    // "120:00" splits into 120 hours and 0 minutes, so the hours spin box accepts at least 120.
    EXPECT_EQ(control<QSpinBox>("WeekH")->value(), 120);
    EXPECT_EQ(control<QSpinBox>("WeekMin")->value(), 0);
    // Both showMess and otherActions are stored true, yet only OtherAct ends up checked: of the
    // two radio buttons, other actions wins.
    EXPECT_TRUE(control<QRadioButton>("OtherAct")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("ShowMes")->isChecked());
    EXPECT_EQ(control<QListWidget>("InetWhiteList")->count(), 2);

    // bob's empty site list clears the list instead of keeping anna's two entries.
    clickAccount(QStringLiteral("bob"));
    EXPECT_EQ(control<QListWidget>("InetWhiteList")->count(), 0);
}

TEST_F(MainWindowTest, EnableCheckBoxesOpenTheirPanelsAndTheGridTurnsGrey)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    auto* enableTime = control<QCheckBox>("EnableTime");
    // A new account has no row, so the time limits start enabled with the new-account values.
    ASSERT_TRUE(enableTime->isChecked());

    // Unchecking disables the time panel and paints the grid cell grey. Rechecking restores both
    // the panel and the allowed paint.
    enableTime->click();
    EXPECT_FALSE(control<QWidget>("EnableTimeP")->isEnabled());
    EXPECT_EQ(window->scheduleGrid().paintOf(0, 0), CellPaint::Disabled);
    enableTime->click();
    EXPECT_TRUE(control<QWidget>("EnableTimeP")->isEnabled());
    EXPECT_EQ(window->scheduleGrid().paintOf(0, 0), CellPaint::Allowed);

    // Each remaining panel is named after its box plus 'P'. Each starts disabled for a new account
    // and is enabled by a single click.
    for (const char* box : {"EnableFolders", "EnableProgs", "EnableInet"}) {
        const QString panel = QString::fromLatin1(box) + QLatin1Char('P');
        EXPECT_FALSE(window->findChild<QWidget*>(panel)->isEnabled()) << box;  // cleared for a new account
        control<QCheckBox>(box)->click();
        EXPECT_TRUE(window->findChild<QWidget*>(panel)->isEnabled()) << box;
    }
}

// ---- saving

TEST_F(MainWindowTest, HelpApplySaveChangesAndOkAllSaveTheRow)
{
    // Each case names a way to save, the press that performs it, and whether that press closes the
    // window.
    const struct {
        const char* what;
        std::function<void(test::MainWindowFixture&, MainWindow&)> press;
        bool closes;
    } cases[] = {
        {"Help", [](auto&, MainWindow& w) { w.findChild<QPushButton*>(QStringLiteral("HelpButton"))->click(); }, false},
        {"Apply", [](auto&, MainWindow& w) { w.findChild<QPushButton*>(QStringLiteral("sButton7"))->click(); }, false},
        {"OK", [](auto&, MainWindow& w) { w.findChild<QPushButton*>(QStringLiteral("sButton6"))->click(); }, true},
        {"Save Changes", [](auto&, MainWindow& w) { triggerMenu(w, QStringLiteral("Save Changes")); }, false},
    };
    // startLoggedIn replaces the window, so each case starts from a fresh window and an empty
    // message list.
    for (const auto& c : cases) {
        startLoggedIn().show();
        // Only a shown, exposed window has a meaningful isVisible, which the OK case depends on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        clickAccount(QStringLiteral("anna"));
        // The case name becomes anna's message, so the stored row shows which press saved it.
        control<QLineEdit>("MesEdit")->setText(QString::fromLatin1(c.what));

        c.press(*this, *window);

        const auto row = test::enforcerReadsUser(profile, QStringLiteral("anna"));
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ(row->custMess, QString::fromLatin1(c.what));
        // Only OK hides the window. Help, Apply and Save Changes save and leave it open.
        EXPECT_EQ(window->isVisible(), !c.closes) << c.what;
        EXPECT_TRUE(prompter.messages.empty()) << c.what;
    }
}

TEST_F(MainWindowTest, SavingTwiceWithoutChangesLeavesTheRowAsItWas)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    ASSERT_TRUE(window->saveChanges());
    const auto first = test::enforcerReadsUser(profile, QStringLiteral("anna"));
    // Deselecting and selecting again reloads anna from the row just written. The second save
    // therefore round-trips stored values.
    clickAccount(QStringLiteral("anna"));
    clickAccount(QStringLiteral("anna"));
    ASSERT_TRUE(window->saveChanges());
    EXPECT_EQ(test::enforcerReadsUser(profile, QStringLiteral("anna")), first);
}

TEST_F(MainWindowTest, WithoutAnAccountNothingIsSaved)
{
    startLoggedIn();
    EXPECT_FALSE(window->saveChanges());
    // A separate read-only connection checks the file itself. Not even the main row is written
    // when no account is selected.
    test::FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::editorConnectionText(profile), OpenMode::ReadOnly);
    EXPECT_EQ(test::scalarInt(connection, QStringLiteral("select count(*) from main")), 0);
    EXPECT_EQ(test::scalarInt(connection, QStringLiteral("select count(*) from Users")), 0);
}

// ---- presets and the grid

TEST_F(MainWindowTest, ThePreset9to11IsShownAndStoredWithTheWeekAs0120)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    // Moving the slider applies the 9-to-11 preset to the controls at once, without any further
    // click.
    control<QSlider>("sTrackBar1")->setValue(static_cast<int>(AgePosition::Age9to11));

    EXPECT_EQ(control<QLabel>("KidsLabel")->text(), ageDescription(AgePosition::Age9to11));
    EXPECT_EQ(control<QTimeEdit>("TimeBreak")->time(), QTime(0, 10));
    EXPECT_EQ(control<QTimeEdit>("LongBreak")->time(), QTime(0, 40));
    EXPECT_EQ(control<QTimeEdit>("InADayH")->time(), QTime(0, 45));
    // The preset's weekly limit of 80 minutes shows as 1 hour 20 minutes.
    EXPECT_EQ(control<QSpinBox>("WeekH")->value(), 1);
    EXPECT_EQ(control<QSpinBox>("WeekMin")->value(), 20);
    ASSERT_TRUE(window->saveChanges());

    const auto row = test::enforcerReadsUser(profile, QStringLiteral("anna"));
    ASSERT_TRUE(row);
    // The week is stored as zero-padded hours and minutes, so 1 h 20 min becomes "01:20".
    EXPECT_EQ(row->totalWeek, QStringLiteral("01:20"));
    EXPECT_EQ(row->periodBreak, DateTime::fromTime(0, 10));
    EXPECT_EQ(row->longBreak, DateTime::fromTime(0, 40));
    EXPECT_EQ(row->totalTime, DateTime::fromTime(0, 45));
}

// A preset (or any change) not applied yet: choosing another account or
// closing the window asks to apply, discard or cancel.
TEST_F(MainWindowTest, UnappliedChangesAreAppliedDiscardedOrKeptWhenTheAccountIsLeft)
{
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool bobSelected;
        bool annaStored;  // the preset reached anna's row
    } cases[] = {
        {"Apply", QMessageBox::Apply, true, true},
        {"Discard", QMessageBox::Discard, true, false},
        {"Cancel", QMessageBox::Cancel, false, false},
    };
    for (const auto& c : cases) {
        // The profile is recreated for every case, so a row applied in one case cannot make a
        // later case look stored.
        QFile::remove(profile);
        profile = program.createProfile(QStringLiteral("FAMILY"));
        startLoggedIn();
        clickAccount(QStringLiteral("anna"));
        control<QSlider>("sTrackBar1")->setValue(static_cast<int>(AgePosition::Age15to17));
        ASSERT_TRUE(control<QCheckBox>("InAday")->isChecked());

        // Queued before the click, because the question is asked while bob's button is being
        // handled.
        prompter.answers.push_back(c.answer);
        clickAccount(QStringLiteral("bob"));

        ASSERT_EQ(prompter.messages.size(), 1u) << c.name;
        EXPECT_EQ(prompter.messages[0].text,
                  QStringLiteral("The changes to the policy of anna are not applied yet. Apply them now?"));
        EXPECT_EQ(window->currentUser(), c.bobSelected ? QStringLiteral("bob") : QStringLiteral("anna")) << c.name;
        EXPECT_EQ(window->accountButton(QStringLiteral("bob"))->isChecked(), c.bobSelected) << c.name;
        EXPECT_EQ(window->accountButton(QStringLiteral("anna"))->isChecked(), !c.bobSelected) << c.name;
        // InAday stays checked only when anna remains selected. bob, who has no row, shows it
        // unchecked.
        EXPECT_EQ(control<QCheckBox>("InAday")->isChecked(), !c.bobSelected) << c.name;
        const auto anna = test::enforcerReadsUser(profile, QStringLiteral("anna"));
        // A missing row counts as not stored, so only Apply leaves the preset in anna's row.
        EXPECT_EQ(anna && anna->enableTotalTime, c.annaStored) << c.name;
    }

    // The window stays open on Cancel and closes on Discard.
    window->show();
    // The window here is the one from the last, Cancel, case. anna's preset is still unapplied, so
    // every close attempt asks again.
    prompter.messages.clear();
    prompter.answers = {QMessageBox::Cancel, QMessageBox::Discard};
    // Cancel refuses the close; Discard then allows it. Exactly two questions are asked.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(prompter.messages.size(), 2u);
}

TEST_F(MainWindowTest, ClickingOrDraggingOverCellsForbidsThoseHoursAndTheKeyboardTogglesTheCellItMovesTo)
{
    startLoggedIn().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    clickAccount(QStringLiteral("anna"));
    // The menu switches to the Work time tab, bypassing the tab bar.
    menuAction(QStringLiteral("Work time"))->trigger();
    auto* grid = control<QTableView>("TimeGrid");
    // Row 6, column 10 of the grid model, so the view's rows are days and its columns are hours.
    const QModelIndex sunday10 = grid->model()->index(6, 10);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(sunday10).center());
    EXPECT_EQ(window->scheduleGrid().paintOf(6, 10), CellPaint::Forbidden);
    // Moving right makes (6, 11) current and toggles it, without needing a click.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(window->scheduleGrid().paintOf(6, 11), CellPaint::Forbidden);
    ASSERT_TRUE(window->saveChanges());

    const QString stored = test::enforcerReadsUser(profile, QStringLiteral("anna"))->sheldueTime;
    // Hours 10 and 11 of day 6 appear as 106 and 116. With exactly two "=1" entries, no other cell
    // was forbidden.
    EXPECT_TRUE(stored.contains(QStringLiteral(";106=1;")));
    EXPECT_TRUE(stored.contains(QStringLiteral(";116=1;")));
    EXPECT_EQ(stored.count(QStringLiteral("=1")), 2);

    // A press on Monday 08 and a drag to Monday 11, over Tuesday 11: all forbidden.
    const auto centre = [grid](int day, int hour) { return grid->visualRect(grid->model()->index(day, hour)).center(); };
    // The press forbids Monday 08. Each cell the drag then enters is forbidden, including the step
    // down to Tuesday 11.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, centre(0, 8));
    for (const auto& [day, hour] : {std::pair{0, 9}, {0, 10}, {0, 11}, {1, 11}})
        QTest::mouseMove(grid->viewport(), centre(day, hour));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, centre(1, 11));
    // A move after the release must not paint: Wednesday 11 stays allowed.
    QTest::mouseMove(grid->viewport(), centre(2, 11));
    for (const auto& [day, hour] : {std::pair{0, 8}, {0, 9}, {0, 10}, {0, 11}, {1, 11}})
        EXPECT_EQ(window->scheduleGrid().paintOf(day, hour), CellPaint::Forbidden) << day << "/" << hour;
    EXPECT_EQ(window->scheduleGrid().paintOf(2, 11), CellPaint::Allowed) << "moved after the release";
}

// ---- database errors

TEST_F(MainWindowTest, ACorruptProfileShowsTheEnginesMessageOnceAndSelectsNoAccount)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    // The typed text is an unapplied change, so leaving anna first asks to apply it. That question
    // is message 0.
    control<QLineEdit>("MesEdit")->setText(QStringLiteral("typed"));
    const EditedPolicy before = window->editedPolicy();
    // Overwrites the profile with 8192 bytes of 'x' that the database engine cannot open.
    QFile file(profile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'x'));
    file.close();

    prompter.answers.push_back(QMessageBox::Discard);  // the typed text is not applied
    clickAccount(QStringLiteral("bob"));

    // Message 1 is the engine's own error. It is shown once, with the window's title and critical
    // icon.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].icon, QMessageBox::Critical);
    EXPECT_EQ(prompter.messages[1].title, kTitle);
    EXPECT_FALSE(prompter.messages[1].text.isEmpty());
    // The failed load selects no account and leaves the controls as they were before the switch.
    EXPECT_TRUE(window->currentUser().isEmpty());
    EXPECT_FALSE(window->accountButton(QStringLiteral("bob"))->isChecked());
    EXPECT_TRUE(window->editedPolicy() == before);
}

TEST_F(MainWindowTest, ASaveIntoADeletedProfileFailsOnceAndKeepsTheControls)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    // The profile is deleted while anna is selected, so the Apply below writes into a missing
    // file.
    QFile::remove(profile);
    control<QLineEdit>("MesEdit")->setText(QStringLiteral("typed"));

    control<QPushButton>("sButton7")->click();

    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].icon, QMessageBox::Critical);
    // The error text names the profile path, and the save does not recreate the file.
    EXPECT_TRUE(prompter.messages[0].text.contains(profile)) << prompter.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(profile));
    // The typed text survives the failed save, so nothing the parent entered is lost.
    EXPECT_EQ(control<QLineEdit>("MesEdit")->text(), QStringLiteral("typed"));
}

// ---- menus

TEST_F(MainWindowTest, MenuItemsHaveTheirShortcutsAndDoTheirWork)
{
    startLoggedIn();
    // Each menu caption paired with the key sequence its action must carry.
    const std::pair<const char*, QKeySequence> shortcuts[] = {
        {"Save Changes", QKeySequence(Qt::CTRL | Qt::Key_S)}, {"Settings", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Parametrs", QKeySequence(Qt::CTRL | Qt::Key_E)},    {"New", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"Help contents", QKeySequence(Qt::Key_F1)},          {"Check for updates", QKeySequence(Qt::Key_F5)},
    };
    for (const auto& [text, keys] : shortcuts)
        EXPECT_EQ(menuAction(QString::fromLatin1(text))->shortcut(), keys) << text;

    // Windows: each runs modally (the update check is tried with its own server elsewhere).
    for (const auto& [item, dialog] : {std::pair{"Settings", "SetFrm"}, std::pair{"About Keldrin", "Form10"}}) {
        // Rejects without touching the dialog. Only the dialog's object name, recorded by run, is
        // checked.
        prompter.dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
        menuAction(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(prompter.dialogsRun.last(), QString::fromLatin1(dialog));
    }
    // Pages and mail: opened by the desktop.
    for (const char* item : {"Help contents", "Find Bug?", "ZRN Software Home Page", "Program Home Page"})
        menuAction(QString::fromLatin1(item))->trigger();
    ASSERT_EQ(shell.opened.size(), 4);
    EXPECT_TRUE(shell.opened[0].endsWith(QStringLiteral("/help/index.html")));
    EXPECT_TRUE(shell.opened[1].startsWith(QStringLiteral("mailto:")));
    EXPECT_TRUE(shell.opened[2].startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(shell.opened[3].startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(MainWindowTest, ClosingTheProgramLeavesTheValuesTheEnforcerReadsInTheSettingsKey)
{
    startLoggedIn();
    // Closing right after log-in, with no account selected, still writes the settings the enforcer
    // reads.
    window->close();
    const SettingsKey key(registry);
    EXPECT_TRUE(key.enforcerFlag(SettingsKey::ShowAlert_Checked));
    // The tray icon setting is stored as the text "FALSE", and the skin name as empty text.
    EXPECT_EQ(key.optionalText(SettingsKey::TrayIcon_Checked), QStringLiteral("FALSE"));
    EXPECT_EQ(key.optionalText(SettingsKey::SkinM_SkinName), QString());
}

TEST_F(MainWindowTest, EveryShippedLanguageTranslatesEveryWindow)
{
    startLoggedIn();
    clickAccount(QStringLiteral("anna"));
    test::expectTranslatedEverywhere(window.get(), window->objectName());
    // Checks every named top-level window the main window owns. Menus are skipped because they are
    // windows in their own right.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isWindow() && !qobject_cast<QMenu*>(child) && !child->objectName().isEmpty())
            test::expectTranslatedEverywhere(child, child->objectName());
    }
    // The program choosers of the two tabs are made when asked for.
    for (const auto& [name, title] : {std::pair{"ExeAOD", "Select file that you want to allow"},
                                      std::pair{"ODINET", "Select a program that may use the internet"}}) {
        // A chooser is only made when asked for. The handler checks its translation and then
        // rejects it, so nothing is chosen.
        prompter.dialogs.push_back([](QDialog& chooser) {
            test::expectTranslatedEverywhere(&chooser, chooser.objectName());
            return int(QDialog::Rejected);
        });
        chooseProgram(prompter, window.get(), QString::fromLatin1(name), QString::fromLatin1(title));
    }
    // Both handlers were used, so both choosers actually ran.
    EXPECT_TRUE(prompter.dialogs.empty());
}

}  // namespace
}  // namespace keldrin::config

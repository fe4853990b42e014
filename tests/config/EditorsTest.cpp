// The list and rule editors driven as a parent would: the program lists, the
// application white list's batch file, the sites, the tab's chooser, the
// content filter editor with its pictures and the rules editor with its file.

#include "config/window/ProgramChooser.h"
#include "config/window/pages/Controls.h"
#include "shared/TextLines.h"
#include "tests/config/MainWindowFixture.h"

#include <QCheckBox>
#include <QAbstractProxyModel>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace keldrin::config {
namespace {

using test::clickButton;

// A program chosen in the program dialog (nullopt: Cancel).
test::ScriptedPrompter::DialogHandler choose(std::optional<QString> program, QString* dialogName = nullptr)
{
    // Records the dialog's object name and title joined by '|' when asked to. Cancel returns
    // Rejected without touching the dialog. Otherwise the dialog must be a ProgramChooser, and the
    // handler returns whatever result choose() left on it.
    return [program = std::move(program), dialogName](QDialog& dialog) {
        if (dialogName)
            *dialogName = dialog.objectName() + QLatin1Char('|') + dialog.windowTitle();
        if (!program)
            return int(QDialog::Rejected);
        static_cast<ProgramChooser&>(dialog).choose(*program);
        return dialog.result();
    };
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array, so a missing file compares as empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void selectRows(QListWidget* list, std::initializer_list<int> rows)
{
    // The selection is cleared first, so earlier selections do not add rows. Each given row must
    // exist in the list.
    list->clearSelection();
    for (const int row : rows)
        list->item(row)->setSelected(true);
}

class EditorsTest : public test::MainWindowFixture {
protected:
    EditorsTest()
    {
        // The window starts logged in and is shown and exposed, and anna is selected. The program
        // and internet check boxes are turned on so that those pages' buttons act.
        startLoggedIn().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        clickAccount(QStringLiteral("anna"));
        for (const char* box : {"EnableProgs", "EnableInet"})
            control<QCheckBox>(box)->setChecked(true);
    }

    // Buttons by name within the page of the tab (the profile editor has an
    // "sButton4" and an "sButton3" of its own).
    void click(const char* button)
    {
        // The tab pages are searched in this order and the first match is clicked. A button in
        // neither page records a failure.
        for (const char* page : {"sTabSheet2", "sTabSheet3"}) {
            if (auto* found = control<QWidget>(page)->findChild<QAbstractButton*>(QString::fromLatin1(button))) {
                found->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button;
    }
    QStringList items(const char* list) { return itemsOf(control<QListWidget>(list)); }
    // The content filter editor is found by its object name and is null until it has been opened.
    QDialog* contentEditor() { return window->findChild<QDialog*>(QStringLiteral("Form6")); }
};

TEST_F(EditorsTest, ProgramsAreAddedWithTheirFullPathAndDeletedWhenSelected)
{
    QString dialog;
    // Each click of the add button takes the next handler: chess is added, the Cancel adds
    // nothing, then mines is added. Only the first handler records the dialog's name.
    prompter.dialogs = {choose(QStringLiteral("/usr/games/chess"), &dialog), choose(std::nullopt),
                        choose(QStringLiteral("/usr/bin/gnome-mines"))};
    click("sButton11");
    click("sButton11");
    click("sButton11");
    EXPECT_EQ(dialog, QStringLiteral("ExeAOD|Select file that you want to allow"));
    EXPECT_EQ(items("ProgsList"), (QStringList{"/usr/games/chess", "/usr/bin/gnome-mines"}));

    // Deleting with no row selected leaves both items in place and shows no message.
    click("sButton12");  // nothing selected
    EXPECT_EQ(items("ProgsList").size(), 2);
    selectRows(control<QListWidget>("ProgsList"), {0});
    click("sButton12");
    EXPECT_EQ(items("ProgsList"), QStringList{"/usr/bin/gnome-mines"});
    EXPECT_TRUE(prompter.messages.empty());
}

// "Browse..." lists folders and the files that may be run, and adds the one
// chosen by its full path.
TEST_F(EditorsTest, BrowsingForAProgramListsFoldersAndProgramFilesOnly)
{
    // The temporary folder holds a subfolder, an executable file and a file without the execute
    // permission. Only the folder and the executable should be listed.
    QTemporaryDir games;
    QDir(games.path()).mkpath(QStringLiteral("more"));
    for (const auto& [name, runnable] : {std::pair{"chess", true}, std::pair{"notes.txt", false}}) {
        QFile file(games.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(runnable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner);
    }
    QStringList listed;
    prompter.dialogs = {
        [this](QDialog& chooser) {
            clickButton(chooser, QStringLiteral("Browse..."));
            return chooser.result();
        },
        [&](QDialog& dialog) {
            auto& files = static_cast<QFileDialog&>(dialog);
            files.setDirectory(games.path());
            QAbstractProxyModel* shown = files.proxyModel();
            auto* source = qobject_cast<QFileSystemModel*>(files.proxyModel()->sourceModel());
            // The root index is mapped again each time, because QFileSystemModel fills in rows
            // asynchronously. qWaitFor waits until at least two entries appear.
            const auto root = [&] { return files.proxyModel()->mapFromSource(source->index(games.path())); };
            EXPECT_TRUE(QTest::qWaitFor([&] { return shown->rowCount(root()) >= 2; }));
            for (int row = 0; row < shown->rowCount(root()); ++row)
                listed << shown->index(row, 0, root()).data().toString();
            files.selectFile(games.filePath(QStringLiteral("chess")));
            static_cast<QDialog&>(files).accept();
            return files.result();
        }};
    click("sButton11");

    // Sorted because the order of the model's rows is not under test.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"chess", "more"}));
    EXPECT_EQ(items("ProgsList"), QStringList{games.filePath(QStringLiteral("chess"))});
}

// Each change of the application white list writes the batch file, line for
// line; nothing runs it.
TEST_F(EditorsTest, TheApplicationWhiteListWritesTheBatchFileAtEachChange)
{
    const QString batch = program.file("a.bat");
    prompter.dialogs = {choose(QStringLiteral("/usr/bin/firefox")), choose(QStringLiteral("/usr/games/chess"))};
    // The first add writes the enable line and one allow line. The second add replaces the file
    // with the lines for chess.
    click("sButton4");
    EXPECT_EQ(contentOf(batch), "netsh firewall set opmode enable\r\n"
                                "netsh firewall set allowedprogram \"/usr/bin/firefox\" firefox\r\n");
    click("sButton4");

    // Removing with nothing selected leaves the file as the chess add wrote it.
    click("sButton3");  // nothing selected: nothing written
    EXPECT_TRUE(contentOf(batch).contains("chess"));
    selectRows(control<QListWidget>("ProgsInetList"), {0, 1});
    click("sButton3");
    // Removing every program switches the firewall off and deletes each program by its file name,
    // with CR LF after every line.
    EXPECT_EQ(contentOf(batch), "netsh firewall set opmode disable\r\n"
                                "netsh firewall delete allowedprogram firefox\r\n"
                                "netsh firewall delete allowedprogram chess\r\n");
    EXPECT_TRUE(items("ProgsInetList").isEmpty());
}

TEST_F(EditorsTest, ASiteIsAddedAsTypedEvenTwiceAndRemovedWhenSelected)
{
    // The text is added exactly as typed, spaces and all. A second click adds a duplicate, and the
    // edit field is not cleared.
    control<QLineEdit>("webedit")->setText(QStringLiteral(" School.test/ "));
    click("sButton15");
    click("sButton15");
    EXPECT_EQ(items("InetWhiteList"), (QStringList{" School.test/ ", " School.test/ "}));
    EXPECT_EQ(control<QLineEdit>("webedit")->text(), QStringLiteral(" School.test/ "));

    selectRows(control<QListWidget>("InetWhiteList"), {1});
    click("sButton5");
    EXPECT_EQ(items("InetWhiteList").size(), 1);
}

TEST_F(EditorsTest, ShowingTheInternetTabBringsTheContentFilterToTheFront)
{
    // The settings window has a list of that name too.
    auto* chooser = control<QWidget>("sTabSheet3")->findChild<QListWidget*>(QStringLiteral("sListBox1"));
    // Page 4 is the internet tab, where row 2 of its chooser shows the site group. Leaving to page
    // 3 and coming back resets the chooser to row 0 and the content group.
    window->showPage(4);
    chooser->setCurrentRow(2);
    EXPECT_TRUE(control<QWidget>("SiteGroup")->isVisible());
    window->showPage(3);
    window->showPage(4);
    EXPECT_EQ(chooser->currentRow(), 0);
    EXPECT_TRUE(control<QWidget>("ContentGroup")->isVisible());
}

// The buttons are the account's categories: pictures by state, and a change
// reaches the profile only with the policy's save.
TEST_F(EditorsTest, TheContentFilterEditorTogglesCategoriesThatTheSaveStores)
{
    const QDir icons(program.file("Icons"));
    // The built template's pictures are copied into the program's Icons folder so that the editor
    // has pictures to show.
    QDir().mkpath(icons.path());
    for (const QString& file : QDir(test::builtTemplateFolder() + QStringLiteral("/Icons")).entryList(QDir::Files))
        QFile::copy(test::builtTemplateFolder() + QStringLiteral("/Icons/") + file, icons.filePath(file));
    control<QCheckBox>("UseContent")->setChecked(true);
    click("sButton9");
    QDialog* editor = contentEditor();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Content filter editor"));
    auto* games = editor->findChild<QToolButton*>(QStringLiteral("B7"));
    EXPECT_FALSE(games->icon().isNull());
    // The icon's cache key identifies the picture, so a new key after the click shows that the
    // pressed picture was swapped in.
    const qint64 released = games->icon().cacheKey();

    const QByteArray before = contentOf(profile);
    games->click();
    EXPECT_TRUE(games->isChecked());
    EXPECT_NE(games->icon().cacheKey(), released);
    EXPECT_EQ(contentOf(profile), before) << "nothing is written until the policy is saved";

    ASSERT_TRUE(window->saveChanges());
    // The row is read through the enforcer's read-only connection. "B7$1;" means the category is
    // down.
    const auto row = test::enforcerReadsUser(profile, QStringLiteral("anna"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->inetContent.contains(QStringLiteral("B7$1;"))) << row->inetContent.toStdString();
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(EditorsTest, MissingPicturesAreSkippedWhenShownAndReportedWhenClicked)
{
    // No pictures are copied here. Opening the editor shows no message, and the click reports the
    // one missing picture by its full path.
    click("sButton9");
    auto* games = contentEditor()->findChild<QToolButton*>(QStringLiteral("B7"));
    EXPECT_TRUE(prompter.messages.empty());
    games->click();
    EXPECT_TRUE(games->isChecked()) << "the state changes all the same";
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains(program.file("Icons/B7P_OK.bmp")));
}

// The rules editor reads the file when shown and writes it when closed, CR
// LF after every line, in Latin-1 or (for other scripts) UTF-8 with its mark.
TEST_F(EditorsTest, TheRulesEditorRewritesItsFileAtEveryClose)
{
    const QString rules = program.file("Profile/OwnContent.rules");
    QFile file(rules);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Seeded with LF line breaks and no break after the last line.
    file.write("casino\npoker");
    file.close();
    // Opens the content filter editor and then its Add button, which opens the rules dialog
    // answered by the queued handler.
    const auto openRules = [this] {
        click("sButton9");
        contentEditor()->findChild<QToolButton*>(QStringLiteral("Add"))->click();
    };
    // Wraps an edit step and then rejects the dialog as the close box would. The editor writes the
    // file at every close regardless of the result.
    const auto closeWith = [](std::function<void(QDialog&)> edit) {
        return [edit = std::move(edit)](QDialog& dialog) {
            edit(dialog);
            dialog.reject();  // the close box
            return dialog.result();
        };
    };

    prompter.dialogs.push_back(closeWith([](QDialog&) {}));
    openRules();
    // Even without edits, the file is rewritten with CR LF after every line, the last one
    // included.
    EXPECT_EQ(contentOf(rules), "casino\r\npoker\r\n") << "the same lines, written anew";

    prompter.dialogs.push_back(closeWith([](QDialog& dialog) {
        // Adds a Cyrillic rule and then deletes row 0 ("casino"). A line outside Latin-1 makes the
        // file UTF-8 with its byte order mark, EF BB BF.
        dialog.findChild<QLineEdit*>(QStringLiteral("sEdit1"))->setText(QStringLiteral("казино"));
        clickButton(dialog, QStringLiteral("Add"));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("sListBox1"));
        list->setCurrentRow(0);
        clickButton(dialog, QStringLiteral("Delete"));
    }));
    openRules();
    EXPECT_EQ(decodeTextLines(contentOf(rules)), (QStringList{"poker", "казино"}));
    EXPECT_TRUE(contentOf(rules).startsWith("\xEF\xBB\xBF"));

    // With the Profile folder gone, the write at close fails and one critical message is shown.
    // The empty dialog queue confirms that the handler was used.
    QDir(program.file("Profile")).removeRecursively();
    prompter.dialogs.push_back(closeWith([](QDialog& dialog) { clickButton(dialog, QStringLiteral("Clear all")); }));
    openRules();
    ASSERT_EQ(prompter.messages.size(), 1u) << "a failed write is shown";
    EXPECT_EQ(prompter.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(prompter.dialogs.empty());
}

}  // namespace
}  // namespace keldrin::config

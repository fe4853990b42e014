// The work behind the protection buttons: the dialogs, the list, the wait
// window while the walk runs on its thread, and the one message at the end;
// then the buttons on their pages of the main window.

#include "config/window/FolderProtection.h"
#include "config/window/ProgramChooser.h"
#include "config/window/WaitWindow.h"
#include "config/window/pages/Controls.h"
#include "shared/PolicyList.h"
#include "tests/config/MainWindowFixture.h"
#include "tests/config/protection/FakeAccessObjects.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

namespace keldrin::test {
namespace {

using config::AccessReport;
using config::FolderProtection;
using config::itemsOf;

// The only id the fixture's name resolver knows; it maps the name "kid" to it.
constexpr AccountId kKid = 61234;
const QString kKidName = QStringLiteral("kid");

// Chooses `path` in the folder or file dialog.
ScriptedPrompter::DialogHandler choose(const QString& path)
{
    // The handler assumes the prompter hands it a file dialog. It selects `path`, accepts the
    // dialog, and returns its result, so the prompter sees an accepted choice.
    return [path](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(path);
        static_cast<QDialog&>(files).accept();
        return files.result();
    };
}

class FolderProtectionTest : public ::testing::Test {
protected:
    // games and save.dat are made on the real temporary disk so the file dialog can choose them.
    // Their access lists live only in fs_. mine.dat exists only in memory and is owned by kKid.
    // kdnwatch lies inside the program folder given to FolderProtection below.
    FolderProtectionTest()
    {
        games_ = disk_.path() + QStringLiteral("/games");
        QDir().mkpath(games_);
        QFile file(games_ + QStringLiteral("/save.dat"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        fs_.add(games_.toStdString() + "/save.dat", ObjectKind::File);
        fs_.add(games_.toStdString() + "/mine.dat", ObjectKind::File, kKid);
        fs_.add("/opt/keldrin/kdnwatch", ObjectKind::File);
    }

    // The walk waits before it reads `path` until release() is called.
    void holdAt(const std::string& path)
    {
        // The shared_future is copied into the callback, which runs on the walk's thread. Only the
        // read of `path` blocks, and reads of every other path pass straight through.
        fs_.beforeRead = [path, held = held_](const std::string& at) {
            if (at == path)
                held.wait();
        };
    }
    // A promise can be satisfied only once, so each test may call this once at most.
    void release() { release_.set_value(); }

    QTemporaryDir disk_;  // the dialogs choose existing paths
    QString games_;
    FakeAccessObjects fs_;
    ScriptedPrompter prompter_;
    QWidget window_;
    // FolderProtection gets the fake file system, "/opt/keldrin" as the program folder, the
    // scripted prompter, and a resolver that knows only "kid". Every other name yields nullopt,
    // which is an unknown account.
    FolderProtection protection_{{fs_, ProgramFolder(QStringLiteral("/opt/keldrin")), prompter_,
                                  [](const QString& name) -> std::optional<AccountId> {
                                      if (name == QLatin1String("kid"))
                                          return kKid;
                                      return std::nullopt;
                                  }},
                                 &window_};
    // The spies are attached at construction, so they record every emission of listed and finished
    // from the first call on.
    QSignalSpy listed_{&protection_, &FolderProtection::listed};
    QSignalSpy finished_{&protection_, &FolderProtection::finished};
    std::promise<void> release_;
    std::shared_future<void> held_ = release_.get_future().share();
};

TEST_F(FolderProtectionTest, AddFolderListsItAndShowsTheWaitWindowUntilTheWalkEnds)
{
    // Holding at save.dat keeps the walk running, so the checks below see it mid-walk.
    holdAt(games_.toStdString() + "/save.dat");
    prompter_.dialogs.push_back(choose(games_));

    protection_.addFolder(kKidName);

    // listed fires once, before the walk ends, with the chosen folder's path.
    ASSERT_EQ(listed_.size(), 1);
    EXPECT_EQ(listed_.at(0).at(0).toString(), games_);
    EXPECT_EQ(prompter_.dialogsRun, QStringList{"FD"});
    EXPECT_TRUE(protection_.waitWindow().isVisible());
    // The wait window has a fixed size of 335 by 115.
    EXPECT_EQ(protection_.waitWindow().size(), QSize(335, 115));
    // No second walk meanwhile: neither a dialog nor a start.
    protection_.addFile(kKidName);
    EXPECT_FALSE(protection_.protect(kKidName, games_ + QStringLiteral("/save.dat")));
    EXPECT_FALSE(protection_.unprotect(kKidName, {games_}));
    EXPECT_EQ(prompter_.dialogsRun, QStringList{"FD"});

    // Releasing the held read lets the walk finish. finished is then awaited for up to 10 seconds.
    release();
    ASSERT_TRUE(finished_.wait(10000));
    EXPECT_FALSE(protection_.waitWindow().isVisible());
    // The count is three: games, save.dat and mine.dat.
    EXPECT_EQ(protection_.waitWindow().countText(), QStringLiteral("3 objects done"));
    EXPECT_EQ(fs_.node(games_.toStdString()).list.front().kind, AccessKind::Deny);
    // The account owns one of them: the parent is told it stays open to it.
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_TRUE(prompter_.messages.front().text.contains(QStringLiteral("kid owns 1 of them")))
        << prompter_.messages.front().text.toStdString();
}

TEST_F(FolderProtectionTest, AFailedWalkEndsWithOneMessageNamingTheFirstFailure)
{
    // Both files reject writes, but games itself accepts them.
    fs_.node(games_.toStdString() + "/save.dat").failWrite = true;
    fs_.node(games_.toStdString() + "/mine.dat").failWrite = true;
    prompter_.dialogs.push_back(choose(games_ + QStringLiteral("/save.dat")));
    // The first walk covers save.dat alone and fails on its only write, so it changes 0 objects
    // and records 1 failure.
    protection_.addFile(kKidName);
    ASSERT_TRUE(finished_.wait(10000));
    // unprotect runs no dialog and returns true once its walk has started. The walk of games stops
    // at save.dat, its first child, and then mine.dat fails as its own path: two failures,
    // save.dat first.
    ASSERT_TRUE(protection_.unprotect(kKidName, {games_, games_ + QStringLiteral("/mine.dat")}));
    ASSERT_TRUE(finished_.wait(10000));

    // Only addFile ran a dialog, recorded as "OD"; unprotect added none.
    EXPECT_EQ(prompter_.dialogsRun, QStringList{"OD"});
    ASSERT_EQ(prompter_.messages.size(), 2u);
    EXPECT_EQ(prompter_.messages[0].text,
              QStringLiteral("0 objects changed.\n1 object could not be changed; the first: %1/save.dat: "
                             "Operation not permitted")
                  .arg(games_));
    EXPECT_TRUE(prompter_.messages[1].text.contains(QStringLiteral("2 objects could not be changed; the first: %1/save.dat")
                                                        .arg(games_)))
        << prompter_.messages[1].text.toStdString();
}

TEST_F(FolderProtectionTest, RefusedPathsAndUnknownAccountsChangeNothing)
{
    // A path inside the program folder is refused before any walk, and a message gives the reason.
    EXPECT_FALSE(protection_.protect(kKidName, QStringLiteral("/opt/keldrin/kdnwatch")));
    // An unknown account name makes protect return false, and the message names the account.
    EXPECT_FALSE(protection_.protect(QStringLiteral("stranger"), games_));
    EXPECT_TRUE(protection_.unprotect(QStringLiteral("stranger"), {games_}));  // the list may drop it: nothing on disk can change

    EXPECT_TRUE(listed_.isEmpty());
    EXPECT_FALSE(protection_.waitWindow().isVisible());
    // None of the three calls wrote an access list.
    EXPECT_TRUE(fs_.writes().empty());
    // Each of the three calls left exactly one message.
    ASSERT_EQ(prompter_.messages.size(), 3u);
    EXPECT_TRUE(prompter_.messages[0].text.contains(QStringLiteral("is in the program folder")));
    EXPECT_TRUE(prompter_.messages[1].text.contains(QStringLiteral("stranger is not known")));
}

// ---- the buttons on their pages

// The main window with anna selected and the panels of "Folders && Files" and
// "Programs && Games" open, on
// a disk whose folder "games" (with save.dat) the dialogs can choose and whose
// access lists are kept in memory.
class ProtectionButtonsTest : public MainWindowFixture {
protected:
    // The id the fixture's accounts are expected to give "anna", checked against the entries
    // written below.
    static constexpr AccountId kAnna = 1000;

    // This repeats the real-disk and in-memory setup of FolderProtectionTest on the fixture's
    // accessObjects and also adds a program at /usr/games/tetris. It then logs in, selects anna
    // and ticks both Enable boxes. dialogsRun is cleared afterwards so each test counts only its
    // own dialogs.
    ProtectionButtonsTest()
    {
        games_ = disk_.path() + QStringLiteral("/games");
        QDir().mkpath(games_);
        QFile file(games_ + QStringLiteral("/save.dat"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        accessObjects.add(games_.toStdString() + "/save.dat", ObjectKind::File);
        accessObjects.add("/usr/games/tetris", ObjectKind::File);
        startLoggedIn();
        clickAccount(QStringLiteral("anna"));
        for (const char* box : {"EnableFolders", "EnableProgs"})
            control<QCheckBox>(box)->setChecked(true);
        prompter.dialogsRun.clear();
        protection_ = window->findChild<FolderProtection*>();
    }

    // Presses the button `name` and waits for the walk it starts.
    void pressAndWait(const char* name)
    {
        // The spy is made before the click, so a finished signal emitted during the click is not
        // missed.
        QSignalSpy finished(protection_, &FolderProtection::finished);
        control<QPushButton>(name)->click();
        ASSERT_TRUE(finished.wait(10000)) << name;
    }
    // "Add Folder" on games, "Add File" on games/save.dat, the deny list's "Add" on a program.
    void addFolderFileAndProgram()
    {
        prompter.dialogs.push_back(choose(games_));
        pressAndWait("sButton18");
        prompter.dialogs.push_back(choose(games_ + QStringLiteral("/save.dat")));
        pressAndWait("sButton10");
        // The deny list's Add uses a ProgramChooser rather than a file dialog, so this handler
        // chooses the program through it.
        prompter.dialogs.push_back([](QDialog& dialog) {
            static_cast<config::ProgramChooser&>(dialog).choose(QStringLiteral("/usr/games/tetris"));
            return dialog.result();
        });
        pressAndWait("sButton13");
    }
    QStringList listed() { return itemsOf(control<QListWidget>("FolderList")); }
    AccessKind entryOf(const std::string& path) { return accessObjects.node(path).list.front().kind; }

    QTemporaryDir disk_;
    QString games_;
    FolderProtection* protection_ = nullptr;
};

TEST_F(ProtectionButtonsTest, AddFolderAddFileAndTheDenyListsAddCloseAtOnceAndListTheirPaths)
{
    addFolderFileAndProgram();

    // The dialog names appear in button order: "FD", then "OD", then "ExeAOD".
    EXPECT_EQ(prompter.dialogsRun, (QStringList{"FD", "OD", "ExeAOD"}));
    // The program from the deny list's Add lands in FolderList too, and ProgsDenyList stays empty.
    EXPECT_EQ(listed(), (QStringList{games_, games_ + QStringLiteral("/save.dat"), "/usr/games/tetris"}));
    EXPECT_TRUE(itemsOf(control<QListWidget>("ProgsDenyList")).isEmpty());
    const std::string folder = games_.toStdString();
    for (const std::string& path : {folder, folder + "/save.dat", std::string("/usr/games/tetris")}) {
        // Each chosen path gets anna's deny entry first. Only the folder's entry is inheritable,
        // and none is marked as below a chosen folder.
        EXPECT_EQ(accessObjects.node(path).list.front(), (AccessEntry{kAnna, AccessKind::Deny, path == folder, false}))
            << path;
    }
    EXPECT_TRUE(prompter.messages.empty());
    // On disk at once; the list is the parent's record, kept with the policy.
    EXPECT_FALSE(test::enforcerReadsUser(profile, QStringLiteral("anna")));
    ASSERT_TRUE(window->saveChanges());
    EXPECT_EQ(TextToList(test::enforcerReadsUser(profile, QStringLiteral("anna"))->disabledFolders), listed());
}

TEST_F(ProtectionButtonsTest, RemoveOpensTheSelectedItemsAndRemoveAllEveryItem)
{
    addFolderFileAndProgram();
    auto* list = control<QListWidget>("FolderList");
    // Nothing selected: nothing happens.
    const std::size_t writesBefore = accessObjects.writes().size();
    // Remove with nothing selected starts no walk and writes nothing.
    control<QPushButton>("sButton8")->click();
    EXPECT_FALSE(protection_->busy());
    EXPECT_EQ(accessObjects.writes().size(), writesBefore);

    // Items 1 and 2 are save.dat and tetris, in the order they were added.
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    pressAndWait("sButton8");
    EXPECT_EQ(listed(), QStringList{games_});
    // The two removed paths now start with an allow entry, while games, which was not selected,
    // keeps its deny entry even though save.dat lies in it.
    EXPECT_EQ(entryOf(games_.toStdString() + "/save.dat"), AccessKind::Allow);
    EXPECT_EQ(entryOf("/usr/games/tetris"), AccessKind::Allow);
    EXPECT_EQ(entryOf(games_.toStdString()), AccessKind::Deny);

    // Remove All opens what remains, here games.
    pressAndWait("sButton19");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(entryOf(games_.toStdString()), AccessKind::Allow);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(ProtectionButtonsTest, RemoveAllOnAnEmptyListAndClearingEnableChangeNothingOnDisk)
{
    // Remove All on an empty list starts no walk, shows no wait window and writes nothing.
    control<QPushButton>("sButton19")->click();
    EXPECT_FALSE(protection_->busy());
    EXPECT_FALSE(protection_->waitWindow().isVisible());
    EXPECT_TRUE(accessObjects.writes().empty());

    prompter.dialogs.push_back(choose(games_));
    pressAndWait("sButton18");
    const std::size_t writes = accessObjects.writes().size();
    // Unticking Enable, saving, and switching to bob writes nothing. The deny entry on games stays
    // on disk.
    control<QCheckBox>("EnableFolders")->setChecked(false);
    ASSERT_TRUE(window->saveChanges());
    clickAccount(QStringLiteral("bob"));
    EXPECT_EQ(accessObjects.writes().size(), writes);
    EXPECT_EQ(entryOf(games_.toStdString()), AccessKind::Deny);
    EXPECT_TRUE(prompter.messages.empty());
}

}  // namespace
}  // namespace keldrin::test

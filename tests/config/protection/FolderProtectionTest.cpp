// The work behind the protection buttons: the dialogs, the list, the wait
// window while the walk runs on its thread, and the one message at the end.

#include "config/window/FolderProtection.h"
#include "config/window/WaitWindow.h"
#include "tests/config/MainWindowFixture.h"
#include "tests/config/protection/FakeAccessObjects.h"

#include <QFileDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>

namespace keldrin::test {
namespace {

using config::AccessReport;
using config::FolderProtection;

constexpr AccountId kKid = 61234;
const QString kKidName = QStringLiteral("kid");

// Chooses `path` in the folder or file dialog.
ScriptedPrompter::DialogHandler choose(const QString& path)
{
    return [path](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        files.selectFile(path);
        static_cast<QDialog&>(files).accept();
        return files.result();
    };
}

class FolderProtectionTest : public ::testing::Test {
protected:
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
        fs_.beforeRead = [path, held = held_](const std::string& at) {
            if (at == path)
                held.wait();
        };
    }
    void release() { release_.set_value(); }

    QTemporaryDir disk_;  // the dialogs choose existing paths
    QString games_;
    FakeAccessObjects fs_;
    ScriptedPrompter prompter_;
    QWidget window_;
    FolderProtection protection_{{fs_, ProgramFolder(QStringLiteral("/opt/keldrin")), prompter_,
                                  [](const QString& name) -> std::optional<AccountId> {
                                      if (name == QLatin1String("kid"))
                                          return kKid;
                                      return std::nullopt;
                                  }},
                                 &window_};
    QSignalSpy listed_{&protection_, &FolderProtection::listed};
    QSignalSpy finished_{&protection_, &FolderProtection::finished};
    std::promise<void> release_;
    std::shared_future<void> held_ = release_.get_future().share();
};

TEST_F(FolderProtectionTest, AddFolderListsItAndShowsTheWaitWindowUntilTheWalkEnds)
{
    holdAt(games_.toStdString() + "/save.dat");
    prompter_.dialogs.push_back(choose(games_));

    protection_.addFolder(kKidName);

    ASSERT_EQ(listed_.size(), 1);
    EXPECT_EQ(listed_.at(0).at(0).toString(), games_);
    EXPECT_EQ(prompter_.dialogsRun, QStringList{"FD"});
    EXPECT_TRUE(protection_.waitWindow().isVisible());
    EXPECT_EQ(protection_.waitWindow().size(), QSize(335, 115));
    // No second walk meanwhile: neither a dialog nor a start.
    protection_.addFile(kKidName);
    EXPECT_FALSE(protection_.protect(kKidName, games_ + QStringLiteral("/save.dat")));
    EXPECT_FALSE(protection_.unprotect(kKidName, {games_}));
    EXPECT_EQ(prompter_.dialogsRun, QStringList{"FD"});

    release();
    ASSERT_TRUE(finished_.wait(10000));
    EXPECT_FALSE(protection_.waitWindow().isVisible());
    EXPECT_EQ(protection_.waitWindow().countText(), QStringLiteral("3 objects done"));
    EXPECT_EQ(fs_.node(games_.toStdString()).list.front().kind, AccessKind::Deny);
    // The account owns one of them: the parent is told it stays open to it.
    ASSERT_EQ(prompter_.messages.size(), 1u);
    EXPECT_TRUE(prompter_.messages.front().text.contains(QStringLiteral("kid owns 1 of them")))
        << prompter_.messages.front().text.toStdString();
}

TEST_F(FolderProtectionTest, AFailedWalkEndsWithOneMessageNamingTheFirstFailure)
{
    fs_.node(games_.toStdString() + "/save.dat").failWrite = true;
    fs_.node(games_.toStdString() + "/mine.dat").failWrite = true;
    prompter_.dialogs.push_back(choose(games_ + QStringLiteral("/save.dat")));
    protection_.addFile(kKidName);
    ASSERT_TRUE(finished_.wait(10000));
    ASSERT_TRUE(protection_.unprotect(kKidName, {games_, games_ + QStringLiteral("/mine.dat")}));
    ASSERT_TRUE(finished_.wait(10000));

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
    EXPECT_FALSE(protection_.protect(kKidName, QStringLiteral("/opt/keldrin/kdnwatch")));
    EXPECT_FALSE(protection_.protect(QStringLiteral("stranger"), games_));
    EXPECT_TRUE(protection_.unprotect(QStringLiteral("stranger"), {games_}));  // the list may drop it: nothing on disk can change

    EXPECT_TRUE(listed_.isEmpty());
    EXPECT_FALSE(protection_.waitWindow().isVisible());
    EXPECT_TRUE(fs_.writes().empty());
    ASSERT_EQ(prompter_.messages.size(), 3u);
    EXPECT_TRUE(prompter_.messages[0].text.contains(QStringLiteral("is in the program folder")));
    EXPECT_TRUE(prompter_.messages[1].text.contains(QStringLiteral("stranger is not known")));
}

}  // namespace
}  // namespace keldrin::test

// zrnkd --protect / --unprotect without a window: the objects changed, the
// list in the account's policy row, the report and the exit status; and the
// job that runs the same work off the window's thread.

#include "config/profile/ProfileStore.h"
#include "config/protection/AccessJob.h"
#include "config/protection/ProtectionCommand.h"
#include "platform/registry/Registry.h"
#include "shared/PolicyList.h"
#include "tests/config/protection/FakeAccessObjects.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempProgramFolder.h"

#include <QSignalSpy>
#include <QTextStream>

#include <gtest/gtest.h>

#include <future>

namespace keldrin::test {
namespace {

using config::AccessJob;
using config::AccessReport;
using config::ProtectionCommandContext;

// The account id that the resolver in run() returns for both "kid" and "newkid"; mine.dat is owned
// by it, which is what the "kid owns 1 of them" line in the report counts.
constexpr AccountId kKid = 61234;

class ProtectionCommandTest : public ::testing::Test {
protected:
    // Sets up two files under /home/kid/games, only mine.dat owned by kKid, a profile named KIDS
    // listed in the machine hive, and a Users row for "kid" whose DisabledFolders already holds
    // "/srv/a", so each test can see the list grow from, or shrink back to, that item.
    ProtectionCommandTest()
    {
        fs_.add("/home/kid/games/save.dat", ObjectKind::File);
        fs_.add("/home/kid/games/mine.dat", ObjectKind::File, kKid);
        profile_ = program_.createProfile(QStringLiteral("KIDS"));
        program_.writeMachineHive(
            QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n\"ProfileList_Text\"=\"KIDS\"\n"));
        // The trailing ';' leaves an empty item after "/srv/a" that listedFor does not return,
        // since the tests expect exactly {"/srv/a"}.
        program_.runSql(profile_, QStringLiteral("INSERT INTO Users (Names, DisabledFolders) VALUES ('kid', '/srv/a;')"));
    }

    // Both buffers are cleared first so that out_ and err_ hold only this call's report; the
    // return value is the command's exit status.
    int run(AccessKind kind, const QString& account, const QString& path)
    {
        out_.clear();
        err_.clear();
        QTextStream out(&out_);
        QTextStream err(&err_);
        // The resolver knows only "kid" and "newkid"; any other name gives nullopt, which the
        // unknown-account case relies on.
        const ProtectionCommandContext context{program_.folder(), registry_, clock_, fs_,
                                               [](const QString& name) -> std::optional<AccountId> {
                                                   if (name == QLatin1String("kid") || name == QLatin1String("newkid"))
                                                       return kKid;
                                                   return std::nullopt;
                                               }};
        return config::runProtectionCommand(kind, account, path, context, out, err);
    }

    // A new ProfileStore is opened on each call so the row is read back from the profile as
    // written; "<no row>" stands in for a missing row so that tests can compare whole lists.
    QStringList listedFor(const QString& account)
    {
        config::ProfileStore store(clock_);
        store.setPath(profile_);
        const std::optional<UserPolicy> row = store.readUser(account);
        return row ? TextToList(row->disabledFolders) : QStringList{QStringLiteral("<no row>")};
    }

    TempProgramFolder program_;
    FakeClock clock_;
    Registry registry_{program_.file(QStringLiteral("Registry")), QStringLiteral("root")};
    FakeAccessObjects fs_;
    QString profile_;
    QString out_;
    QString err_;
};

// Three objects change: the folder and its two files. The list gains the path without its trailing
// slash, after the existing "/srv/a".
TEST_F(ProtectionCommandTest, ProtectClosesThePathListsItAndSaysWhatItDid)
{
    EXPECT_EQ(run(AccessKind::Deny, QStringLiteral("kid"), QStringLiteral("/home/kid/games/")), 0);

    // front() is taken as the entry the command just wrote.
    EXPECT_EQ(fs_.node("/home/kid/games/save.dat").list.front().kind, AccessKind::Deny);
    EXPECT_EQ(listedFor(QStringLiteral("kid")), (QStringList{"/srv/a", "/home/kid/games"}));
    EXPECT_TRUE(out_.contains(QStringLiteral("3 objects changed"))) << out_.toStdString();
    EXPECT_TRUE(out_.contains(QStringLiteral("kid owns 1 of them"))) << out_.toStdString();
    EXPECT_TRUE(err_.isEmpty()) << err_.toStdString();
}

// The folder is protected twice, once with a trailing slash and once without, so unprotecting must
// clear every item that names it and leave only "/srv/a".
TEST_F(ProtectionCommandTest, UnprotectOpensThePathAndTakesEveryItemNamingItOffTheList)
{
    run(AccessKind::Deny, QStringLiteral("kid"), QStringLiteral("/home/kid/games"));
    run(AccessKind::Deny, QStringLiteral("kid"), QStringLiteral("/home/kid/games/"));

    EXPECT_EQ(run(AccessKind::Allow, QStringLiteral("kid"), QStringLiteral("/home/kid/games/")), 0);

    EXPECT_EQ(fs_.node("/home/kid/games/save.dat").list.front().kind, AccessKind::Allow);
    EXPECT_EQ(listedFor(QStringLiteral("kid")), QStringList{"/srv/a"});
}

// One object fails, giving exit status 1 with its path and error in the report, yet the path is
// still added to the list.
TEST_F(ProtectionCommandTest, AFailedObjectIsReportedWithItsPathAndTheExitStatusIsOne)
{
    fs_.node("/home/kid/games/mine.dat").failWrite = true;

    EXPECT_EQ(run(AccessKind::Deny, QStringLiteral("kid"), QStringLiteral("/home/kid/games")), 1);

    EXPECT_TRUE(out_.contains(QStringLiteral("/home/kid/games/mine.dat: Operation not permitted"))) << out_.toStdString();
    EXPECT_EQ(listedFor(QStringLiteral("kid")), (QStringList{"/srv/a", "/home/kid/games"}));  // listed all the same
}

// Both cases must end with exit status 2 and a message on err_; the checks after the loop cover
// both runs together, so neither may write any object or touch the list.
TEST_F(ProtectionCommandTest, NothingIsDoneForAnUnknownAccountOrARefusedPath)
{
    struct Case {
        const char* account;
        const char* path;
        const char* message;
    };
    for (const Case& c : {Case{"stranger", "/home/kid/games", "no account named stranger"},
                          Case{"kid", "/", "root folder"}}) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(run(AccessKind::Deny, QString::fromLatin1(c.account), QString::fromLatin1(c.path)), 2);
        EXPECT_TRUE(err_.contains(QString::fromLatin1(c.message))) << err_.toStdString();
    }
    EXPECT_TRUE(fs_.writes().empty());
    EXPECT_EQ(listedFor(QStringLiteral("kid")), QStringList{"/srv/a"});
}

// "newkid" resolves to an account but has no Users row: objects are still written and the status
// stays 0, but no row is created and err_ says so.
TEST_F(ProtectionCommandTest, AnAccountWithoutPolicyGetsNoRowButIsToldSo)
{
    EXPECT_EQ(run(AccessKind::Deny, QStringLiteral("newkid"), QStringLiteral("/home/kid/games")), 0);

    EXPECT_FALSE(fs_.writes().empty());
    EXPECT_EQ(listedFor(QStringLiteral("newkid")), QStringList{"<no row>"});
    EXPECT_TRUE(err_.contains(QStringLiteral("newkid has no policy"))) << err_.toStdString();
}

// beforeRead blocks on /data/b until release is set, which holds the first run open so that
// running() and a second start() can be checked in the middle of it.
TEST(AccessJobTest, RunsOffTheCallersThreadOneRunAtATimeAndAddsUpItsSteps)
{
    FakeAccessObjects fs;
    fs.add("/data/a", ObjectKind::File);
    fs.add("/data/b", ObjectKind::File);
    fs.add("/other/c", ObjectKind::File);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The wait happens on the job's thread; if start() did the work on the caller's thread, it
    // would block here forever, because set_value is only called after start() returns.
    fs.beforeRead = [released](const std::string& path) {
        if (path == "/data/b")
            released.wait();
    };
    AccessJob job(fs, ProgramFolder(QStringLiteral("/opt/keldrin")));
    QSignalSpy finished(&job, &AccessJob::finished);

    ASSERT_TRUE(job.start(kKid, {{QStringLiteral("/data"), AccessKind::Deny}, {QStringLiteral("/other/c"), AccessKind::Allow}}));
    EXPECT_TRUE(job.running());
    // A start while a run is in progress is refused and queues nothing.
    EXPECT_FALSE(job.start(kKid, {{QStringLiteral("/other/c"), AccessKind::Deny}}));
    release.set_value();
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_FALSE(job.running());
    const auto report = finished.at(0).at(0).value<AccessReport>();
    EXPECT_EQ(report.changed, 4);  // /data, a, b and c
    EXPECT_EQ(job.objectsDone(), 4);
    // The Allow entry for /other/c in the same run is applied.
    EXPECT_EQ(fs.node("/other/c").list.front().kind, AccessKind::Allow);
    // Once a run has finished, a new start is accepted even with an empty list, and it still emits
    // finished.
    EXPECT_TRUE(job.start(kKid, {}));
    ASSERT_TRUE(finished.wait(10000));
}

}  // namespace
}  // namespace keldrin::test

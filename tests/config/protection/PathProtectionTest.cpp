// The order of work of closing and opening paths, on a file system in memory.

#include "config/protection/PathProtection.h"
#include "tests/config/protection/FakeAccessObjects.h"

#include <gtest/gtest.h>

#include <ostream>

namespace keldrin::config {

// Defined in the namespace of AccessEntry, so googletest finds it by argument-dependent lookup and
// prints entries readably when an expectation fails.
void PrintTo(const AccessEntry& entry, std::ostream* os)
{
    *os << (entry.kind == AccessKind::Deny ? "deny " : "allow ") << entry.account
        << (entry.inheritable ? " inheritable" : "") << (entry.belowChosenFolder ? " below" : "");
}

}  // namespace keldrin::config

namespace keldrin::test {
namespace {

using config::AccessFailure;
using config::AccessReport;
using config::PathProtection;
using Write = FakeAccessObjects::Write;

constexpr AccountId kKid = 1001;
constexpr AccountId kSibling = 1002;

// The four kinds of entry the walk writes.
AccessEntry chosenFolder(AccessKind kind = AccessKind::Deny)
{
    // The fields are the account, the kind, inheritable, and belowChosenFolder. A chosen folder's
    // entry is inheritable only. A folder below it has both flags, a file below it has only the
    // second, and a chosen file has neither.
    return {kKid, kind, true, false};
}
AccessEntry folderBelow(AccessKind kind = AccessKind::Deny)
{
    return {kKid, kind, true, true};
}
AccessEntry fileBelow(AccessKind kind = AccessKind::Deny)
{
    return {kKid, kind, false, true};
}
AccessEntry chosenFile(AccessKind kind = AccessKind::Deny)
{
    return {kKid, kind, false, false};
}

class PathProtectionTest : public ::testing::Test {
protected:
    // add creates /home, /home/kid and /home/kid/games as folders of root. The children of games
    // keep the order added: save.dat, .config, elsewhere, zzz.txt. settings is owned by kKid, and
    // elsewhere is a link.
    PathProtectionTest()
    {
        fs_.add("/opt/keldrin", ObjectKind::Folder);
        fs_.add("/home/kid/games/save.dat", ObjectKind::File);
        fs_.add("/home/kid/games/.config", ObjectKind::Folder);
        fs_.add("/home/kid/games/.config/settings", ObjectKind::File, kKid);
        fs_.add("/home/kid/games/elsewhere", ObjectKind::Link);
        fs_.add("/home/kid/games/zzz.txt", ObjectKind::File);
    }

    FakeAccessObjects fs_;
    PathProtection protection_{fs_, ProgramFolder(QStringLiteral("/opt/keldrin"))};
};

TEST_F(PathProtectionTest, FolderIsWalkedDepthFirstAndGetsItsOwnEntryLast)
{
    const AccessReport report = protection_.protectPath(QStringLiteral("/home/kid/games"), kKid);

    // The chosen folder is written first with a below entry. Its children follow depth-first in
    // folder order, and the link gets no write. The folder's own chosen entry comes last.
    const std::vector<Write> expected{
        {"/home/kid/games", folderBelow()},
        {"/home/kid/games/save.dat", fileBelow()},
        {"/home/kid/games/.config", folderBelow()},
        {"/home/kid/games/.config/settings", fileBelow()},
        {"/home/kid/games/zzz.txt", fileBelow()},
        {"/home/kid/games", chosenFolder()},
    };
    EXPECT_EQ(fs_.writes(), expected);
    EXPECT_TRUE(report.succeeded());
    // There are six writes but five distinct objects: games is counted once. ownedByAccount counts
    // settings, and linksLeft counts elsewhere.
    EXPECT_EQ(report.changed, 5);
    EXPECT_EQ(report.ownedByAccount, 1);
    EXPECT_EQ(report.linksLeft, 1);
}

TEST_F(PathProtectionTest, FileGetsOneEntryOfItsOwn)
{
    protection_.protectPath(QStringLiteral("/home/kid/games/save.dat"), kKid);

    EXPECT_EQ(fs_.writes(), (std::vector<Write>{{"/home/kid/games/save.dat", chosenFile()}}));
}

TEST_F(PathProtectionTest, UnprotectWalksInTheSameOrderWithAllowEntries)
{
    protection_.protectPath(QStringLiteral("/home/kid/games"), kKid);
    const std::size_t protectWrites = fs_.writes().size();

    protection_.unprotectPath(QStringLiteral("/home/kid/games"), kKid);

    // The second half of the writes must mirror the first path by path, with Allow in place of
    // Deny and the same flags.
    ASSERT_EQ(fs_.writes().size(), 2 * protectWrites);
    for (std::size_t i = 0; i < protectWrites; ++i) {
        const Write& closed = fs_.writes()[i];
        const Write& opened = fs_.writes()[protectWrites + i];
        EXPECT_EQ(opened.path, closed.path);
        EXPECT_EQ(opened.first, (AccessEntry{kKid, AccessKind::Allow, closed.first.inheritable,
                                             closed.first.belowChosenFolder}));
    }
    // The deny entry written before was removed, so save.dat ends with the single allow entry
    // rather than a stack of both.
    EXPECT_EQ(fs_.node("/home/kid/games/save.dat").list, (std::vector<AccessEntry>{fileBelow(AccessKind::Allow)}));
}

TEST_F(PathProtectionTest, AccountKeepsOneEntryFirstAndOtherAccountsKeepTheirs)
{
    // kKid's own allow entry sits between two entries of the sibling account.
    const AccessEntry sibling{kSibling, AccessKind::Allow, false, false};
    fs_.node("/home/kid/games/save.dat").list = {sibling, {kKid, AccessKind::Allow, false, false}, sibling};

    // Running the protection twice checks that repeating it leaves the same lists, not doubled
    // entries.
    for (int time = 0; time < 2; ++time)
        protection_.protectPath(QStringLiteral("/home/kid/games"), kKid);

    // kKid keeps one entry, first in the list, and the sibling's two entries keep their places
    // after it.
    EXPECT_EQ(fs_.node("/home/kid/games/save.dat").list, (std::vector<AccessEntry>{fileBelow(), sibling, sibling}));
    // On games, the final chosen entry replaced the below entry written at the start, because the
    // account's entries are removed before the new one is put first.
    EXPECT_EQ(fs_.node("/home/kid/games").list, (std::vector<AccessEntry>{chosenFolder()}));
}

TEST_F(PathProtectionTest, FirstFailureStopsTheWalk)
{
    struct Case {
        const char* name;
        bool failRead;
        const char* reason;
    };
    // The same tree fails once at a read and once at a write of /data/sub/b.
    for (const Case& c : {Case{"read", true, "Permission denied"}, Case{"write", false, "Operation not permitted"}}) {
        SCOPED_TRACE(c.name);
        FakeAccessObjects fs;
        fs.add("/data/a", ObjectKind::File);
        fs.add("/data/sub/b", ObjectKind::File);
        fs.add("/data/sub/c", ObjectKind::File);
        fs.add("/data/z", ObjectKind::File);
        FakeAccessObjects::Node& failing = fs.node("/data/sub/b");
        (c.failRead ? failing.failRead : failing.failWrite) = true;

        const AccessReport report = PathProtection(fs, ProgramFolder(QStringLiteral("/opt/keldrin"))).protectPath("/data", kKid);

        // The walk stops at b. c and z are never written, and /data never gets its final chosen
        // entry.
        EXPECT_EQ(fs.writes(), (std::vector<Write>{{"/data", folderBelow()},
                                                   {"/data/a", fileBelow()},
                                                   {"/data/sub", folderBelow()}}));
        // The failure carries the path of b and the fake's reason for the failed step.
        EXPECT_EQ(report.failures, (QList<AccessFailure>{{"/data/sub/b", QString::fromLatin1(c.reason)}}));
        // The three objects written before the failure count as changed.
        EXPECT_EQ(report.changed, 3);
    }
}

TEST_F(PathProtectionTest, TrailingSlashNamesTheSamePath)
{
    fs_.node("/home/kid/games/zzz.txt").failWrite = true;

    // "games//" is normalized, so the first write goes to "/home/kid/games" and the failure path
    // below has single slashes.
    const AccessReport report = protection_.protectPath(QStringLiteral("/home/kid/games//"), kKid);

    ASSERT_FALSE(fs_.writes().empty());
    EXPECT_EQ(fs_.writes().front().path, "/home/kid/games");
    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_EQ(report.failures.front().path, QStringLiteral("/home/kid/games/zzz.txt"));
}

TEST_F(PathProtectionTest, RefusedPathsAreLeftAlone)
{
    fs_.add("/opt/keldrin/Profile", ObjectKind::Folder);
    // keldrin-games starts with the same letters as the program folder but is not inside it, so it
    // must not be refused.
    fs_.add("/opt/keldrin-games", ObjectKind::Folder);
    struct Case {
        const char* path;
        const char* reasonPart;  // empty: not refused
    };
    // "/missing" is not refused: the refusal check does not look at whether the path exists; a
    // missing path fails later, in open.
    for (const Case& c : {Case{"", "No folder"}, Case{"home/kid", "not a full path"}, Case{"/", "root folder"},
                          Case{"///", "root folder"}, Case{"/opt/keldrin", "is the program folder"},
                          Case{"/opt/keldrin/", "is the program folder"}, Case{"/opt", "holds the program folder"},
                          Case{"/opt/keldrin/Profile", "is in the program folder"}, Case{"/opt/keldrin-games", ""},
                          Case{"/missing", ""}}) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        const QString reason = QString::fromLatin1(c.reasonPart);
        const QString refusal = protection_.refusal(path);
        if (reason.isEmpty()) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.contains(reason)) << refusal.toStdString();
        // For a refused path, both protect and unprotect report exactly one failure: the
        // normalized path with the same refusal text.
        for (const AccessReport& report : {protection_.protectPath(path, kKid), protection_.unprotectPath(path, kKid)})
            EXPECT_EQ(report.failures, (QList<AccessFailure>{{config::normalizedProtectionPath(path), refusal}}));
    }
    // No case wrote anything. The cases that are not refused were only asked for a refusal.
    EXPECT_TRUE(fs_.writes().empty());
}

TEST_F(PathProtectionTest, MissingPathFailsWithoutWriting)
{
    const AccessReport report = protection_.protectPath(QStringLiteral("/home/kid/gone"), kKid);

    EXPECT_TRUE(fs_.writes().empty());
    // The reason is the one the fake's open gives for an unknown path.
    EXPECT_EQ(report.failures,
              (QList<AccessFailure>{{QStringLiteral("/home/kid/gone"), QStringLiteral("No such file or directory")}}));
}

TEST(AccountIdTest, NamesResolveToTheirUserId)
{
    // Names are looked up among the system's accounts. root gives 0, while an unknown name and the
    // empty name give nullopt.
    EXPECT_EQ(config::GetAccountSid(QStringLiteral("root")), std::optional<AccountId>(0));
    EXPECT_EQ(config::GetAccountSid(QStringLiteral("no-such-account-here")), std::nullopt);
    EXPECT_EQ(config::GetAccountSid(QString()), std::nullopt);
}

}  // namespace
}  // namespace keldrin::test

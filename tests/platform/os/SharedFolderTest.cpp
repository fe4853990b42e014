// An account's file in a folder every account can write, made by root for the
// account: whatever an adversary put at its name is moved aside, never
// followed or given away. The folder is sticky and writable by all and the
// links belong to the adversary, as in the program folder's Log and
// Registry/HKCU; where the kernel's fs.protected_symlinks is 0 (as on some
// machines and containers) nothing else stops a root writer from following them.

#include "platform/os/SharedFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

// The account the file is made for, and the adversary: two accounts that are
// neither root nor each other (plain numbers do: nothing looks them up).
constexpr FileOwner kAccount{65534, 65534};
constexpr uid_t kAdversary = 4242;
const QString kName = QStringLiteral("Log_kid.mdb");
const QByteArray kContent("the template's bytes");

struct Entry {
    bool exists = false;
    struct stat status {};
};

Entry lookAt(const QString& path)
{
    Entry entry;
    entry.exists = ::lstat(QFile::encodeName(path).constData(), &entry.status) == 0;
    return entry;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class SharedFolderTest : public ::testing::Test {
public:
    SharedFolderTest()
    {
        QDir(root.path()).mkpath(QStringLiteral("Log"));
        QDir(root.path()).mkpath(QStringLiteral("elsewhere"));
        ::chmod(QFile::encodeName(folder()).constData(), 01777);
    }

    QString folder() const { return root.filePath(QStringLiteral("Log")); }
    QString entry() const { return folder() + QLatin1Char('/') + kName; }
    QString outside(const char* name) const { return root.filePath(QStringLiteral("elsewhere/") + QLatin1String(name)); }

    // A symbolic link at the entry, owned by the adversary.
    void linkTo(const QString& target) const
    {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(entry()).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(entry()).constData(), kAdversary, kAdversary), 0);
    }

    void writeFile(const QString& path, const QByteArray& bytes, uid_t owner, mode_t mode) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

    QTemporaryDir root;
};

struct ForeignCase {
    const char* name;
    std::function<void(const SharedFolderTest&)> plant;
};

class ForeignEntryTest : public SharedFolderTest, public ::testing::WithParamInterface<ForeignCase> {};

// Whatever stands at the name is renamed aside as it is, and the account gets
// a new file of its own; nothing the entry pointed to is touched.
TEST_P(ForeignEntryTest, IsMovedAsideUnfollowedAndTheAccountGetsItsOwnFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another account needs root";
    GetParam().plant(*this);
    const Entry planted = lookAt(entry());
    ASSERT_TRUE(planted.exists);
    const Entry fileBefore = lookAt(outside("file"));

    const SharedFolder::Outcome outcome =
        SharedFolder(folder()).ensureFile(kName, kAccount, 0600, [] { return kContent; });

    EXPECT_TRUE(outcome.made);
    EXPECT_EQ(outcome.movedAside, entry() + QStringLiteral(".foreign-1"));
    const Entry aside = lookAt(outcome.movedAside);
    ASSERT_TRUE(aside.exists) << "kept for the parent";
    EXPECT_EQ(aside.status.st_ino, planted.status.st_ino);
    EXPECT_EQ(aside.status.st_mode, planted.status.st_mode);
    EXPECT_EQ(aside.status.st_uid, planted.status.st_uid);

    const Entry made = lookAt(entry());
    ASSERT_TRUE(made.exists);
    EXPECT_TRUE(S_ISREG(made.status.st_mode));
    EXPECT_EQ(made.status.st_mode & 07777, 0600u);
    EXPECT_EQ(made.status.st_uid, kAccount.uid);
    EXPECT_EQ(made.status.st_gid, kAccount.gid);
    EXPECT_EQ(contentOf(entry()), kContent);

    // What the links pointed to is as it was: no file made, none given away.
    EXPECT_FALSE(lookAt(outside("missing")).exists);
    EXPECT_TRUE(QDir(outside("folder")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    const Entry fileAfter = lookAt(outside("file"));
    EXPECT_EQ(fileAfter.exists, fileBefore.exists);
    if (fileBefore.exists) {
        EXPECT_EQ(fileAfter.status.st_uid, 0u);
        EXPECT_EQ(fileAfter.status.st_mode & 07777, 0600u);
        EXPECT_EQ(contentOf(outside("file")), QByteArray("root's"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, ForeignEntryTest,
    ::testing::Values(
        ForeignCase{"LinkToAFile",
                    [](const SharedFolderTest& t) {
                        t.writeFile(t.outside("file"), "root's", 0, 0600);
                        t.linkTo(t.outside("file"));
                    }},
        ForeignCase{"LinkToAFolder",
                    [](const SharedFolderTest& t) {
                        QDir().mkpath(t.outside("folder"));
                        t.linkTo(t.outside("folder"));
                    }},
        ForeignCase{"LinkToAMissingTarget", [](const SharedFolderTest& t) { t.linkTo(t.outside("missing")); }},
        ForeignCase{"AnotherAccountsFile",
                    [](const SharedFolderTest& t) { t.writeFile(t.entry(), "planted", kAdversary, 0666); }},
        ForeignCase{"AHardLinkToRootsFile",
                    [](const SharedFolderTest& t) {
                        t.writeFile(t.outside("file"), "root's", 0, 0600);
                        ASSERT_EQ(::link(QFile::encodeName(t.outside("file")).constData(),
                                         QFile::encodeName(t.entry()).constData()),
                                  0);
                    }},
        ForeignCase{"AFolder", [](const SharedFolderTest& t) { QDir().mkpath(t.entry()); }},
        ForeignCase{"APipe",
                    [](const SharedFolderTest& t) {
                        ASSERT_EQ(::mkfifo(QFile::encodeName(t.entry()).constData(), 0666), 0);
                    }}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

TEST_F(SharedFolderTest, TheFirstCreationMakesTheAccountsFileAndAnOwnFileIsKept)
{
    const FileOwner owner = ::geteuid() == 0 ? kAccount : processFileOwner();
    int calls = 0;
    const auto content = [&calls] {
        ++calls;
        return kContent;
    };

    const SharedFolder::Outcome first = SharedFolder(folder()).ensureFile(kName, owner, 0600, content);
    EXPECT_TRUE(first.made);
    EXPECT_TRUE(first.movedAside.isEmpty());
    const Entry made = lookAt(entry());
    EXPECT_EQ(made.status.st_uid, owner.uid);
    EXPECT_EQ(made.status.st_mode & 07777, 0600u);
    EXPECT_EQ(contentOf(entry()), kContent);
    EXPECT_TRUE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) == QStringList{kName})
        << "no temporary file is left";

    // The account's own file, written since and opened up to everyone, keeps
    // its content and gets its mode back.
    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(" and rows");
    file.close();
    ::chmod(QFile::encodeName(entry()).constData(), 0666);

    const SharedFolder::Outcome again = SharedFolder(folder()).ensureFile(kName, owner, 0600, content);
    EXPECT_FALSE(again.made);
    EXPECT_TRUE(again.movedAside.isEmpty());
    EXPECT_EQ(contentOf(entry()), kContent + " and rows");
    EXPECT_EQ(lookAt(entry()).status.st_ino, made.status.st_ino);
    EXPECT_EQ(lookAt(entry()).status.st_mode & 07777, 0600u);
    EXPECT_EQ(calls, 1) << "the content is made only for a new file";
}

TEST_F(SharedFolderTest, ANameAlreadyTakenAsideGetsTheNextNumberAndFailuresNameTheEntry)
{
    const FileOwner owner = processFileOwner();
    writeFile(entry() + QStringLiteral(".foreign-1"), "earlier", owner.uid, 0600);
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(entry()).constData()), 0);

    const SharedFolder::Outcome outcome = SharedFolder(folder()).ensureFile(kName, owner, 0600, [] { return kContent; });
    EXPECT_EQ(outcome.movedAside, entry() + QStringLiteral(".foreign-2"));
    EXPECT_EQ(contentOf(entry() + QStringLiteral(".foreign-1")), QByteArray("earlier"));

    try {
        SharedFolder(root.filePath(QStringLiteral("missing"))).ensureFile(kName, owner, 0600, [] { return kContent; });
        ADD_FAILURE() << "a missing folder is an error";
    } catch (const SharedFolderError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(root.filePath(QStringLiteral("missing"))));
    }
}

}  // namespace
}  // namespace keldrin::test

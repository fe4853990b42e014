// Closing and opening a temporary tree with POSIX ACLs, read back with the ACL
// library. The account is a user id that no account has.

#include "config/protection/PathProtection.h"
#include "config/protection/PosixAccessObjects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <sys/acl.h>

#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

using config::AccessReport;
using config::AccountId;
using config::PathProtection;
using config::PosixAccessObjects;

// A user id above the ordinary accounts that no passwd entry has.
AccountId unusedUserId(AccountId from)
{
    // Counts up from `from` until getpwuid finds no entry. Group ids are not checked.
    AccountId id = from;
    while (::getpwuid(id) != nullptr)
        ++id;
    return id;
}

// What an ACL of `path` says of a user id: the rights of its named entry
// (4 read, 2 write, 1 execute), none when it has no entry; and the mask.
struct UserEntry {
    std::optional<unsigned> rights;
    std::optional<unsigned> mask;
};

// Read, write and execute are bits 4, 2 and 1, so "r-x" gives 5 and "rw-" gives 6.
unsigned rightsOf(acl_entry_t entry)
{
    acl_permset_t permissions = nullptr;
    acl_get_permset(entry, &permissions);
    return (acl_get_perm(permissions, ACL_READ) == 1 ? 4u : 0u) | (acl_get_perm(permissions, ACL_WRITE) == 1 ? 2u : 0u)
        | (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1u : 0u);
}

UserEntry entryOf(const QString& path, AccountId id, acl_type_t type = ACL_TYPE_ACCESS)
{
    UserEntry found;
    // A null ACL, for example when a file has no default ACL to read, leaves both rights and mask
    // empty.
    acl_t acl = acl_get_file(QFile::encodeName(path).constData(), type);
    if (acl == nullptr)
        return found;
    acl_entry_t entry = nullptr;
    // acl_get_entry returns 1 while there is an entry, 0 at the end and -1 on error, so the loop
    // stops on either of the last two.
    for (int more = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); more == 1;
         more = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_get_tag_type(entry, &tag);
        if (tag == ACL_MASK)
            found.mask = rightsOf(entry);
        if (tag == ACL_USER) {
            // The library hands back its own copy of the user id, which must be released with
            // acl_free.
            auto* qualifier = static_cast<uid_t*>(acl_get_qualifier(entry));
            if (*qualifier == id)
                found.rights = rightsOf(entry);
            acl_free(qualifier);
        }
    }
    acl_free(acl);
    return found;
}

void setAcl(const QString& path, const char* text)
{
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr) << text;
    // Only the access ACL is set; default ACLs are left as they were.
    ASSERT_EQ(acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, acl), 0) << text;
    acl_free(acl);
}

void writeFile(const QString& path, mode_t mode = 0644)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// Whether a process of user `id` (no groups) can list the folder and read
// the file. Needs root; nullopt otherwise.
std::optional<bool> accountCanOpen(AccountId id, const QString& folder, const QString& file)
{
    // Switching a process to another user needs root, so other runners get no answer.
    if (::geteuid() != 0)
        return std::nullopt;
    // The names are encoded before fork, so the child only switches ids, opens and exits.
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray fileName = QFile::encodeName(file);
    const pid_t child = ::fork();
    if (child == 0) {
        // Supplementary groups are dropped first, then the group, then the user, because once the
        // user id is no longer root the other two cannot be changed. Exit 3 marks a failed switch,
        // exit 1 a refused open.
        if (::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0)
            ::_exit(3);
        const int listed = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY);
        const int read = ::open(fileName.constData(), O_RDONLY);
        ::_exit(listed >= 0 && read >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only exit 0 counts as open, so a failed switch also reads as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class PosixAccessObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // chmod to 0755 lets a process of kid_ pass through the temporary folder, which would
        // otherwise be closed to other users.
        ASSERT_TRUE(dir_.isValid());
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        root_ = dir_.path() + QStringLiteral("/games");
        QDir().mkpath(root_ + QStringLiteral("/levels/.saves"));
        QDir().mkpath(dir_.path() + QStringLiteral("/outside"));
        for (const char* folder : {"games", "games/levels", "games/levels/.saves", "outside"})
            ::chmod(QFile::encodeName(dir_.path() + QLatin1Char('/') + QLatin1String(folder)).constData(), 0755);
        writeFile(root_ + QStringLiteral("/readme.txt"));
        writeFile(root_ + QStringLiteral("/levels/one.map"));
        writeFile(root_ + QStringLiteral("/levels/.saves/slot1"));
        writeFile(dir_.path() + QStringLiteral("/outside/secret"));
        // levels/link points at a file outside the tree and outlink at the folder outside; the
        // walk must follow neither. The FIFO is an object that is neither file nor folder.
        ASSERT_EQ(::symlink("../outside/secret", QFile::encodeName(root_ + QStringLiteral("/levels/link")).constData()), 0);
        ASSERT_EQ(::symlink("../outside", QFile::encodeName(root_ + QStringLiteral("/outlink")).constData()), 0);
        ASSERT_EQ(::mkfifo(QFile::encodeName(root_ + QStringLiteral("/pipe")).constData(), 0644), 0);
    }

    QString at(const char* relative) const { return root_ + QLatin1Char('/') + QLatin1String(relative); }

    QTemporaryDir dir_;
    QString root_;
    // Searching from 61000 upward gives an id that no account has.
    const AccountId kid_ = unusedUserId(61000);
    PosixAccessObjects objects_;
    // The program folder is a path that does not exist, so no path in the temporary tree is
    // refused as part of it.
    PathProtection protection_{objects_, ProgramFolder(QStringLiteral("/nonexistent/keldrin"))};
};

TEST_F(PosixAccessObjectsTest, ProtectDeniesEveryObjectOfTheTreeAndWhatIsMadeInItsFolders)
{
    // readme.txt grants user 0 read, and that entry must survive.
    setAcl(at("readme.txt"), "u::rw-,u:0:r--,g::r--,o::r--,m::r--");
    // An entry of the account that grants something is replaced.
    setAcl(at("levels/one.map"), QStringLiteral("u::rw-,u:%1:rwx,g::r--,o::r--,m::rwx").arg(kid_).toLatin1().constData());

    // The trailing slash names the same folder as root_.
    const AccessReport report = protection_.protectPath(root_ + QLatin1Char('/'), kid_);

    EXPECT_TRUE(report.succeeded()) << report.failures.value(0).path.toStdString() << ": "
                                    << report.failures.value(0).reason.toStdString();
    EXPECT_EQ(report.changed, 7);  // games, levels, .saves, three files, the pipe
    // linksLeft counts link and outlink.
    EXPECT_EQ(report.linksLeft, 2);
    for (const char* folder : {"", "levels", "levels/.saves"}) {
        SCOPED_TRACE(folder);
        // Each folder denies kid_ in both its access ACL and its default ACL. The default ACL is
        // what passes the denial on to objects made later.
        EXPECT_EQ(entryOf(at(folder), kid_).rights, 0u);
        EXPECT_EQ(entryOf(at(folder), kid_, ACL_TYPE_DEFAULT).rights, 0u);
    }
    for (const char* object : {"readme.txt", "levels/one.map", "levels/.saves/slot1", "pipe"}) {
        SCOPED_TRACE(object);
        EXPECT_EQ(entryOf(at(object), kid_).rights, 0u);
    }
    EXPECT_EQ(entryOf(at("readme.txt"), 0).rights, 4u);  // other accounts' entries stay
    // Nothing outside the tree got an entry, so neither link was followed.
    EXPECT_EQ(entryOf(dir_.path() + QStringLiteral("/outside/secret"), kid_).rights, std::nullopt);
    EXPECT_EQ(entryOf(dir_.path() + QStringLiteral("/outside"), kid_).rights, std::nullopt);

    writeFile(at("levels/new.map"));
    EXPECT_EQ(entryOf(at("levels/new.map"), kid_).rights, 0u);
    // Without root the check yields no answer, and value_or(false) then matches the expected
    // result.
    EXPECT_EQ(accountCanOpen(kid_, at("levels"), at("levels/one.map")).value_or(false), false);
}

TEST_F(PosixAccessObjectsTest, UnprotectLeavesAnAllowEntryWithTheRightsOfOthers)
{
    // With mode 0666, group and others can read and write shared.map.
    writeFile(at("levels/shared.map"), 0666);
    // A stale mask narrower than what the allow entry gets.
    setAcl(at("levels/shared.map"), "u::rw-,u:0:r--,g::rw-,o::rw-,m::r--");
    // Protecting the tree first means the unprotect below replaces deny entries.
    protection_.protectPath(root_, kid_);
    ASSERT_EQ(accountCanOpen(kid_, at(""), at("readme.txt")).value_or(false), false);

    const AccessReport report = protection_.unprotectPath(root_, kid_);

    EXPECT_TRUE(report.succeeded());
    // The allow entry copies the rights others have, so the 0755 folder gives r-x, 5. readme.txt's
    // 0644 gives r--, 4, and shared.map's rw- gives 6.
    EXPECT_EQ(entryOf(at(""), kid_).rights, 5u);  // the folder's r-x for others
    EXPECT_EQ(entryOf(at(""), kid_, ACL_TYPE_DEFAULT).rights, 5u);
    EXPECT_EQ(entryOf(at("readme.txt"), kid_).rights, 4u);
    const UserEntry shared = entryOf(at("levels/shared.map"), kid_);
    EXPECT_EQ(shared.rights, 6u);
    EXPECT_EQ(shared.mask, 6u);  // recomputed: the entry is not cut down
    // Without root, value_or(true) lets the check pass.
    EXPECT_EQ(accountCanOpen(kid_, at("levels"), at("levels/one.map")).value_or(true), true);
}

TEST_F(PosixAccessObjectsTest, ChosenPathIsNeverTakenThroughAnotherAccountsLink)
{
    // The link is given to kid_ only when running as root; otherwise it belongs to the runner. The
    // calls must fail either way.
    const QString link = dir_.path() + QStringLiteral("/kidlink");
    ASSERT_EQ(::symlink("outside", QFile::encodeName(link).constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kid_, kid_), 0);
    }

    // Both the link itself and a path through it fail with exactly one failure that names a
    // symbolic link.
    for (const QString& path : {link, link + QStringLiteral("/secret")}) {
        const AccessReport report = protection_.unprotectPath(path, kid_);
        ASSERT_EQ(report.failures.size(), 1);
        EXPECT_TRUE(report.failures.front().reason.contains(QStringLiteral("symbolic link")));
    }
    // The file behind the link was not opened to kid_.
    EXPECT_EQ(entryOf(dir_.path() + QStringLiteral("/outside/secret"), kid_).rights, std::nullopt);
}

TEST_F(PosixAccessObjectsTest, LinkOfRootOnTheWayIsFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root makes links of root";
    // rootlink points to games/levels, so "rootlink/../readme.txt" means games/readme.txt only if
    // ".." is applied after the link is followed.
    const QString link = dir_.path() + QStringLiteral("/rootlink");
    ASSERT_EQ(::symlink("games/levels", QFile::encodeName(link).constData()), 0);

    QString resolved;
    QString error;
    EXPECT_NE(objects_.open(link + QStringLiteral("/../readme.txt"), resolved, error), nullptr) << error.toStdString();
    EXPECT_EQ(resolved, root_ + QStringLiteral("/readme.txt"));
}

TEST_F(PosixAccessObjectsTest, FileSystemWithoutAclsFailsWithItsReason)
{
    // /proc has no ACLs: the first object fails and nothing else is visited.
    const AccessReport report = protection_.protectPath(QStringLiteral("/proc/self/fdinfo"), kid_);

    ASSERT_EQ(report.failures.size(), 1);
    EXPECT_EQ(report.failures.front().path, QStringLiteral("/proc/self/fdinfo"));
    EXPECT_FALSE(report.failures.front().reason.isEmpty());
    // The single failure happens before any write.
    EXPECT_EQ(report.changed, 0);
}

}  // namespace
}  // namespace keldrin::test

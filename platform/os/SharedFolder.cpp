#include "platform/os/SharedFolder.h"

#include "platform/os/FileDescriptor.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

std::optional<FileOwner> accountFileOwner(const QString& account)
{
    const QByteArray name = account.toLocal8Bit();
    if (name.isEmpty())
        return std::nullopt;
    passwd entry {};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return FileOwner{found->pw_uid, found->pw_gid};
}

FileOwner processFileOwner()
{
    // The file system's ids of this process (its effective ids unless it set
    // them apart): an invalid id changes nothing and answers the current one.
    return FileOwner{static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))),
                     static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1)))};
}

namespace {


QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw SharedFolderError(QStringLiteral("%1 %2: %3").arg(what, path, reason(error)).toStdString());
}

// An entry the account may keep: its own regular file with no other name.
bool isOwnFile(const struct stat& status, const FileOwner& owner)
{
    return S_ISREG(status.st_mode) && status.st_uid == owner.uid && status.st_nlink == 1;
}

// The attempts made before giving up on an entry that another process keeps
// changing under us.
constexpr int kAttempts = 8;

// The folder, opened without following a link at its last component.
int openFolder(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot open the folder"), path, errno);
    return fd;
}

// A temporary name in the folder, created exclusively with mode 0600.
QByteArray createTemporary(int folder, const QString& name, const QString& folderPath, FileDescriptor& file)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary =
            QFile::encodeName(QStringLiteral(".%1.new-%2-%3").arg(name).arg(::getpid()).arg(counter++));
        const int fd =
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            file.reset(fd);
            return temporary;
        }
        if (errno != EEXIST)
            break;
    }
    fail(QStringLiteral("cannot create a file in"), folderPath, errno);
}

}  // namespace

SharedFolder::SharedFolder(QString path) : path_(std::move(path)) {}

void SharedFolder::replaceFile(const QString& name, std::initializer_list<QByteArrayView> parts, mode_t mode) const
{
    const QString filePath = path_ + QLatin1Char('/') + name;
    const FileDescriptor folder(
        ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0)
        fail(QStringLiteral("cannot write"), filePath, errno);
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        throw SharedFolderError(
            QStringLiteral("cannot write %1: its folder belongs to another account").arg(filePath).toStdString());
    FileDescriptor file;
    const QByteArray temporary = createTemporary(folder.get(), name, path_, file);
    int error = 0;
    for (const QByteArrayView part : parts) {
        if (error == 0)
            error = writeAll(file.get(), part);
    }
    if (error == 0 && ::fchmod(file.get(), mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(file.get()) != 0)
        error = errno;
    if (error == 0
        && ::renameat(folder.get(), temporary.constData(), folder.get(), QFile::encodeName(name).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        fail(QStringLiteral("cannot write"), filePath, error);
    }
}

SharedFolder::Outcome SharedFolder::ensureFile(const QString& name, const FileOwner& owner, mode_t mode,
                                               const std::function<QByteArray()>& content) const
{
    const QString entryPath = path_ + QLatin1Char('/') + name;
    const FileDescriptor folder(openFolder(path_));
    const QByteArray entry = QFile::encodeName(name);

    Outcome outcome;
    std::optional<QByteArray> bytes;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat found {};
        if (::fstatat(folder.get(), entry.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
            if (isOwnFile(found, owner)) {
                // Taken by a handle that neither follows a link nor opens the
                // file (its mode may allow no reading), checked to be the file
                // just looked at, and its mode set through that handle.
                const FileDescriptor file(::openat(folder.get(), entry.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
                struct stat opened {};
                if (file.valid() && ::fstat(file.get(), &opened) == 0 && opened.st_dev == found.st_dev
                    && opened.st_ino == found.st_ino && isOwnFile(opened, owner)) {
                    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(file.get());
                    if ((opened.st_mode & 07777) != mode && ::chmod(handle.constData(), mode) != 0)
                        fail(QStringLiteral("cannot set the mode of"), entryPath, errno);
                    return outcome;
                }
                continue;  // changed while we looked: look again
            }
            // Foreign: kept for the parent under a name of its own, never replaced.
            QString aside;
            int error = EEXIST;
            for (int number = 1; error == EEXIST && number < 1000; ++number) {
                aside = name + QStringLiteral(".foreign-%1").arg(number);
                error = ::renameat2(folder.get(), entry.constData(), folder.get(), QFile::encodeName(aside).constData(),
                                    RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
            }
            if (error == ENOENT)
                continue;  // gone meanwhile
            if (error != 0)
                fail(QStringLiteral("cannot move aside the foreign entry"), entryPath, error);
            outcome.movedAside = path_ + QLatin1Char('/') + aside;
        } else if (errno != ENOENT) {
            fail(QStringLiteral("cannot look at"), entryPath, errno);
        }

        if (!bytes)
            bytes = content();
        FileDescriptor file;
        const QByteArray temporary = createTemporary(folder.get(), name, path_, file);
        int error = writeAll(file.get(), *bytes);
        if (error == 0 && ::fsync(file.get()) != 0)
            error = errno;
        if (error == 0
            && ::renameat2(folder.get(), temporary.constData(), folder.get(), entry.constData(), RENAME_NOREPLACE) != 0)
            error = errno;
        if (error != 0) {
            ::unlinkat(folder.get(), temporary.constData(), 0);
            if (error == EEXIST)
                continue;  // made by someone else meanwhile: look at it
            fail(QStringLiteral("cannot write"), entryPath, error);
        }
        // Given away only now: until here the file was the writer's alone, so
        // nobody could have opened it or put anything at its temporary name.
        const bool given = (owner == processFileOwner() || ::fchown(file.get(), owner.uid, owner.gid) == 0)
            && ::fchmod(file.get(), mode) == 0;
        if (!given) {
            error = errno;
            ::unlinkat(folder.get(), entry.constData(), 0);
            fail(QStringLiteral("cannot give away"), entryPath, error);
        }
        outcome.made = true;
        return outcome;
    }
    throw SharedFolderError(
        QStringLiteral("the entry %1 kept changing while it was made").arg(entryPath).toStdString());
}

}  // namespace keldrin

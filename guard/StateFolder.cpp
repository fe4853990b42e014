/*
 * Opens the guard's state folder as directory descriptors and makes every later file relative to
 * them, so a path changed to a link after the checks is not followed. open builds the chain in
 * order: folder, "time", lock file, database file. Any failure returns nullptr with a message, and
 * an object already built closes what it holds. The exclusive flock lives on lock_, so it lasts as
 * long as the object. publishCounters writes a hidden temporary in "time" and renames it over the
 * account's file.
 */
#include "guard/StateFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::guard {

namespace {

// Reads errno, so it must run before any other system call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Opens (making it when missing) the folder `name` relative to `parent` (or the
// absolute path when `parent` is AT_FDCWD) and checks that only we may write it.
int openOwnFolder(int parent, const QByteArray& name, const QString& shownPath, QString* error)
{
    // EEXIST lets an existing folder through; whether it fits is decided by the checks on the
    // opened descriptor.
    if (::mkdirat(parent, name.constData(), 0755) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make the state folder %1: %2").arg(shownPath, systemError());
        return -1;
    }
    // O_NOFOLLOW makes a link at the last step fail instead of being followed, and O_DIRECTORY
    // refuses a plain file.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the state folder %1 (a link or no folder?): %2").arg(shownPath, systemError());
        return -1;
    }
    // The checks run on the open descriptor, so they describe the very folder that is returned.
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        *error = QStringLiteral("the state folder %1 is no folder").arg(shownPath);
    } else if (status.st_uid != ::geteuid()) {
        *error = QStringLiteral("the state folder %1 belongs to user %2, not to this service's user %3")
                     .arg(shownPath)
                     .arg(status.st_uid)
                     .arg(::geteuid());
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *error = QStringLiteral("the state folder %1 is writable by others (mode %2)")
                     .arg(shownPath)
                     .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

std::unique_ptr<StateFolder> StateFolder::open(const QString& path, QString* error)
{
    const int folder = openOwnFolder(AT_FDCWD, QFile::encodeName(path), path, error);
    if (folder < 0)
        return nullptr;
    const int counters =
        openOwnFolder(folder, QFile::encodeName(kCountersFolder), path + QLatin1Char('/') + kCountersFolder, error);
    if (counters < 0) {
        ::close(folder);
        return nullptr;
    }
    // From here the object owns both descriptors, so each nullptr below closes them through the
    // destructor.
    std::unique_ptr<StateFolder> state(new StateFolder(path, folder, counters));
    state->lock_ = state->openOwnFile(kLockName, error);
    if (state->lock_ < 0)
        return nullptr;
    // LOCK_NB makes a second guard fail at once instead of waiting.
    if (::flock(state->lock_, LOCK_EX | LOCK_NB) != 0) {
        *error = QStringLiteral("another guard runs with the state folder %1").arg(path);
        return nullptr;
    }
    // The database file is only made and checked here; its descriptor is not kept.
    const int database = state->openOwnFile(kDatabaseName, error);
    if (database < 0)
        return nullptr;
    ::close(database);
    return state;
}

int StateFolder::openOwnFile(const QString& name, QString* error) const
{
    const int fd =
        ::openat(folder_, QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1/%2 is no file of this service: %3")
                     .arg(path_, name, fd < 0 ? systemError() : QStringLiteral("wrong type or owner"));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    ::fchmod(fd, 0600);
    return fd;
}

StateFolder::StateFolder(QString path, int folder, int counters)
    : path_(std::move(path)), folder_(folder), counters_(counters)
{}

StateFolder::~StateFolder()
{
    if (lock_ >= 0)
        ::close(lock_);
    ::close(counters_);
    ::close(folder_);
}

int StateFolder::openLog() const
{
    return ::openat(folder_, "guard.log", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool StateFolder::writeProcessId(QString* error) const
{
    // O_TRUNC drops a longer earlier id, so no digits of it remain.
    const int fd = ::openat(folder_, "keldrin-guard.pid", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    const QByteArray text = QByteArray::number(::getpid()) + '\n';
    const bool written = fd >= 0 && ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    if (!written)
        *error = QStringLiteral("cannot write %1/keldrin-guard.pid: %2").arg(path_, systemError());
    if (fd >= 0)
        ::close(fd);
    return written;
}

QString StateFolder::databasePath() const
{
    return path_ + QLatin1Char('/') + kDatabaseName;
}

bool StateFolder::publishCounters(quint32 uid, quint32 gid, const QByteArray& content, QString* error) const
{
    const QByteArray name = QByteArray::number(uid);
    // For uid 1000 the temporary is ".1000.new", renamed to "1000" when complete.
    const QByteArray temporary = "." + name + ".new";
    ::unlinkat(counters_, temporary.constData(), 0);
    const int fd = ::openat(counters_, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot write the counters of user %1: %2").arg(uid).arg(systemError());
        return false;
    }
    // Owner, group and mode are set before the rename, so the published file never appears with
    // other permissions.
    const bool written = ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size()
        && ::fchown(fd, ::geteuid(), gid) == 0 && ::fchmod(fd, 0640) == 0;
    // errno is kept before close can change it, for the message when a write step failed.
    const QString writeError = systemError();
    ::close(fd);
    if (!written || ::renameat(counters_, temporary.constData(), counters_, name.constData()) != 0) {
        *error = QStringLiteral("cannot write the counters of user %1: %2").arg(uid).arg(written ? systemError() : writeError);
        ::unlinkat(counters_, temporary.constData(), 0);
        return false;
    }
    return true;
}

}  // namespace keldrin::guard

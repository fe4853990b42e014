#include "platform/registry/Registry.h"

#include "platform/os/FileDescriptor.h"
#include "platform/registry/Hive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

namespace {

QString rootName(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                              : QStringLiteral("HKEY_CURRENT_USER");
}

size_t slot(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? 0 : 1;
}

[[noreturn]] void fail(const QString& message, int error)
{
    throw RegistryError((message + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error))).toStdString());
}


// A descriptor, or -1 with errno set.
int openFile(const QString& path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// 0 or the error.
int readAll(int fd, QByteArray& out)
{
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return 0;
        if (count > 0)
            out.append(buffer, count);
        else if (errno != EINTR)
            return errno;
    }
}

// A hive file as read: error 0 on success (status and text are then set),
// ENOENT or ENOTDIR when it is missing.
struct HiveFile {
    int error = 0;
    struct stat status {};
    QByteArray text;

    bool missing() const { return error == ENOENT || error == ENOTDIR; }
};

// The user hives lie in a folder every account can write: a link there is not
// followed (ELOOP), and a pipe put there does not hold the reader.
HiveFile readHiveFile(const QString& path)
{
    HiveFile file;
    const int fd = openFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    const FileDescriptor handle(fd);
    if (::fstat(fd, &file.status) != 0)
        file.error = errno;
    else if (!S_ISREG(file.status.st_mode))
        file.error = S_ISDIR(file.status.st_mode) ? EISDIR : EINVAL;
    else
        file.error = readAll(fd, file.text);
    return file;
}

// The writers' lock of a hive: flock on "<hive>.lock", a file that is never
// replaced (the hive itself is). Released when destroyed.
class WriterLock {
public:
    explicit WriterLock(const QString& hivePath)
        : path_(hivePath + QStringLiteral(".lock")),
          handle_(openFile(path_, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666))
    {
        // Never made or opened through a link, never a pipe or a device.
        struct stat status {};
        if (handle_.get() < 0 || ::fstat(handle_.get(), &status) != 0)
            fail(QStringLiteral("Cannot open the lock file %1 of registry hive %2").arg(path_, hivePath), errno);
        if (!S_ISREG(status.st_mode))
            fail(QStringLiteral("Cannot use the lock file %1 of registry hive %2").arg(path_, hivePath), EINVAL);
        while (::flock(handle_.get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                fail(QStringLiteral("Cannot lock registry hive %1").arg(hivePath), errno);
        }
    }

private:
    QString path_;
    FileDescriptor handle_;
};

bool later(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

timespec oneNanosecondAfter(timespec time)
{
    if (++time.tv_nsec >= 1'000'000'000) {
        time.tv_nsec = 0;
        ++time.tv_sec;
    }
    return time;
}

// Replaces the hive at `path` with `text` through a temporary file in the same
// folder, synced before the rename. The new file keeps the permissions (and,
// where allowed, the owner) of `previous` (a new file gets `newFileMode`), and
// its modification time is made
// later than that of `previous`: timestamps are coarse, inode numbers are reused,
// so without this two quick writes of the same size could look like one file to
// a reader's cache. The folder is not synced: after a crash the hive is the old
// or the new file, each whole. Returns the status of the new file; throws
// RegistryError, leaving the hive as it was.
struct stat replaceFile(const QString& path, const QByteArray& text, const struct stat* previous, mode_t newFileMode)
{
    static std::atomic<unsigned> counter{0};
    QString temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = QStringLiteral("%1.tmp-%2-%3").arg(path).arg(::getpid()).arg(counter++);
        fd = openFile(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail(QStringLiteral("Cannot create a temporary file for registry hive %1").arg(path), errno);

    FileDescriptor handle(fd);
    struct stat written {};
    const int error = [&] {
        if (::fchmod(fd, previous ? previous->st_mode & 07777 : newFileMode) != 0)
            return errno;
        if (previous) {
            if (::fchown(fd, previous->st_uid, previous->st_gid) != 0) {
                // Only a privileged writer may give the file away; it then stays the writer's.
            }
        }
        if (const int writeError = writeAll(fd, text))
            return writeError;
        if (::fstat(fd, &written) != 0)
            return errno;
        if (previous && !later(written.st_mtim, previous->st_mtim)) {
            const timespec times[2] = {{0, UTIME_OMIT}, oneNanosecondAfter(previous->st_mtim)};
            if (::futimens(fd, times) != 0 || ::fstat(fd, &written) != 0)
                return errno;
        }
        if (::fsync(fd) != 0)
            return errno;
        if (const int closeError = handle.close())
            return closeError;
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            return errno;
        return 0;
    }();
    if (error != 0) {
        ::unlink(QFile::encodeName(temporary).constData());
        fail(QStringLiteral("Cannot write registry hive %1").arg(path), error);
    }
    return written;
}

}  // namespace

Registry::Registry(QString folder, QString account) : folder_(std::move(folder)), account_(std::move(account)) {}

QString Registry::hivePath(RegistryRoot root) const
{
    return root == RegistryRoot::LocalMachine ? folder_ + QStringLiteral("/HKLM.reg")
                                              : folder_ + QStringLiteral("/HKCU/") + account_ + QStringLiteral(".reg");
}

const Hive& Registry::hive(RegistryRoot root) const
{
    CachedHive& cached = cache_[slot(root)];
    const QString path = hivePath(root);

    std::optional<FileIdentity> identity;
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        identity = FileIdentity::of(status);
    else if (errno == ENOENT || errno == ENOTDIR)
        identity = FileIdentity{};
    if (cached.hive && identity && cached.identity == identity)
        return *cached.hive;

    // The file is read through one descriptor, so the identity cached is that of
    // the text parsed even when the file is replaced meanwhile.
    const HiveFile file = readHiveFile(path);
    if (file.error == 0) {
        cached.identity = FileIdentity::of(file.status);
        cached.hive = std::make_shared<const Hive>(Hive::parse(rootName(root), file.text));
    } else {
        cached.identity = file.missing() ? std::optional(FileIdentity{}) : std::nullopt;
        cached.hive = std::make_shared<const Hive>(rootName(root));
    }
    return *cached.hive;
}

std::optional<QString> Registry::readString(RegistryRoot root, const QString& keyPath, const QString& name) const
{
    const HiveValue* value = hive(root).value(keyPath, name);
    if (!value || value->type != HiveValue::Type::String)
        return std::nullopt;
    return value->text;
}

std::optional<quint32> Registry::readDword(RegistryRoot root, const QString& keyPath, const QString& name) const
{
    const HiveValue* value = hive(root).value(keyPath, name);
    if (!value || value->type != HiveValue::Type::Dword)
        return std::nullopt;
    return value->dword;
}

bool Registry::keyExists(RegistryRoot root, const QString& keyPath) const
{
    return hive(root).keyExists(keyPath);
}

QStringList Registry::valueNames(RegistryRoot root, const QString& keyPath) const
{
    return hive(root).valueNames(keyPath);
}

void Registry::writeString(RegistryRoot root, const QString& keyPath, const QString& name, const QString& value)
{
    store(root, keyPath, HiveValue{name, HiveValue::Type::String, value, 0});
}

void Registry::writeDword(RegistryRoot root, const QString& keyPath, const QString& name, quint32 value)
{
    store(root, keyPath, HiveValue{name, HiveValue::Type::Dword, {}, value});
}

void Registry::deleteValue(RegistryRoot root, const QString& keyPath, const QString& name)
{
    if (!hive(root).value(keyPath, name))
        return;
    modify(root, [&](Hive& hive) { return hive.removeValue(keyPath, name); });
}

void Registry::store(RegistryRoot root, const QString& keyPath, const HiveValue& value)
{
    if (const HiveValue* current = hive(root).value(keyPath, value.name); current && current->sameData(value))
        return;
    modify(root, [&](Hive& hive) { return hive.setValue(keyPath, value); });
}

SharedFolder::Outcome Registry::ensureUserHive(const FileOwner& owner)
{
    const QFileInfo hive(hivePath(RegistryRoot::CurrentUser));
    cache_[slot(RegistryRoot::CurrentUser)] = {};
    try {
        return SharedFolder(hive.absolutePath()).ensureFile(hive.fileName(), owner, 0600, [] {
            return Hive(rootName(RegistryRoot::CurrentUser)).text();
        });
    } catch (const SharedFolderError& error) {
        throw RegistryError(error.what());
    }
}

void Registry::modify(RegistryRoot root, const std::function<bool(Hive&)>& change)
{
    const QString path = hivePath(root);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw RegistryError(
            QStringLiteral("Cannot create the folder %1 of registry hive %2").arg(folder, path).toStdString());
    }

    const WriterLock lock(path);
    const HiveFile current = readHiveFile(path);
    if (current.error != 0 && !current.missing())
        fail(QStringLiteral("Cannot read registry hive %1").arg(path), current.error);
    const bool exists = current.error == 0;

    Hive hive = exists ? Hive::parse(rootName(root), current.text) : Hive(rootName(root));
    CachedHive& cached = cache_[slot(root)];
    if (change(hive)) {
        // A user's hive is the account's own; the machine hive is read by every
        // account's enforcer.
        const mode_t newFileMode = root == RegistryRoot::CurrentUser ? 0600 : 0644;
        cached.identity =
            FileIdentity::of(replaceFile(path, hive.text(), exists ? &current.status : nullptr, newFileMode));
    } else {
        cached.identity = exists ? FileIdentity::of(current.status) : FileIdentity{};
    }
    cached.hive = std::make_shared<const Hive>(std::move(hive));
}

}  // namespace keldrin

#include "platform/os/SingleInstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

SingleInstanceLock::SingleInstanceLock(QString lockFilePath) : path_(std::move(lockFilePath)) {}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock; the file stays for the next holder
}

bool SingleInstanceLock::tryAcquire()
{
    if (fd_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(path_);
    // The folder may be /tmp, where any account can put a link or a file of its
    // own at our name first: neither is followed nor used.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ =
            QStringLiteral("cannot open lock file %1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        error_ = QStringLiteral("cannot open lock file %1: it is not this account's own file").arg(path_);
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = QStringLiteral("another instance holds %1").arg(path_);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

QString SingleInstanceLock::defaultPath(const QString& programName, const QString& programFolder)
{
    // Nothing of the environment decides the path: the account sets its own
    // environment, and a second instance must find the first one's lock.
    const uid_t uid = geteuid();
    QString folder = QStringLiteral("/run/user/%1").arg(uid);
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        folder = QStringLiteral("/tmp");
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(programFolder).toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(folder).filePath(
        QStringLiteral("%1-%2-%3.lock").arg(programName).arg(uid).arg(QString::fromLatin1(hash)));
}

}  // namespace keldrin

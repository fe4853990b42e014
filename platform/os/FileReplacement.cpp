/*
 * Replaces a file atomically. The replacement first takes on the target's owner, group and
 * permission bits, is synced to disk, and is then renamed over the target. Any failure removes the
 * replacement and throws.
 */
#include "platform/os/FileReplacement.h"

#include "platform/os/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin {

void replaceKeepingOwnerAndMode(const QString& replacement, const QString& target)
{
    const QByteArray source = QFile::encodeName(replacement);
    const QByteArray destination = QFile::encodeName(target);
    // Each step returns the errno of its failure, so the first failing step decides the message
    // and the steps after it do not run.
    const int error = [&] {
        struct stat old {};
        if (::stat(destination.constData(), &old) != 0)
            return errno;
        FileDescriptor file(::open(source.constData(), O_RDONLY | O_CLOEXEC));
        if (!file.valid())
            return errno;
        // Masking with 07777 keeps the permission bits together with setuid, setgid and sticky,
        // and drops the file-type bits that fchmod does not take.
        if (::fchown(file.get(), old.st_uid, old.st_gid) != 0 || ::fchmod(file.get(), old.st_mode & 07777) != 0
            || ::fsync(file.get()) != 0)
            return errno;
        // The close is checked before the rename, because an error that shows up only at close
        // must stop the target from being replaced.
        if (const int closeError = file.close())
            return closeError;
        return ::rename(source.constData(), destination.constData()) == 0 ? 0 : errno;
    }();
    if (error != 0) {
        ::unlink(source.constData());
        throw FileReplacementError(QStringLiteral("cannot replace %1: %2")
                                       .arg(target, QString::fromLocal8Bit(std::strerror(error)))
                                       .toStdString());
    }
}

}  // namespace keldrin

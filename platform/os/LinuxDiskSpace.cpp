/*
 * Reports the total bytes of the file system holding a path and the bytes available to
 * unprivileged programs, using statvfs; a failed call gives nothing.
 */
#include "platform/os/LinuxDiskSpace.h"

#include <QFile>

#include <sys/statvfs.h>

namespace keldrin {

std::optional<DiskSpaceFigures> LinuxDiskSpace::spaceOf(const QString& path) const
{
    struct statvfs figures {};
    if (::statvfs(QFile::encodeName(path).constData(), &figures) != 0)
        return std::nullopt;
    // The block counts are in units of f_frsize, and f_bsize is used when f_frsize reads 0.
    const quint64 unit = figures.f_frsize ? figures.f_frsize : figures.f_bsize;
    return DiskSpaceFigures{quint64(figures.f_blocks) * unit, quint64(figures.f_bavail) * unit};
}

}  // namespace keldrin

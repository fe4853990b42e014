#pragma once

#include <QtGlobal>

#include <sys/stat.h>

namespace keldrin {

// What tells, without reading a file, that it was changed or replaced: its
// device, inode, size and modification time (to the nanosecond).
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSeconds = 0;
    qint64 mtimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;

    static FileIdentity of(const struct ::stat& status)
    {
        return FileIdentity{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
                            static_cast<qint64>(status.st_size), static_cast<qint64>(status.st_mtim.tv_sec),
                            static_cast<qint64>(status.st_mtim.tv_nsec)};
    }
};

}  // namespace keldrin

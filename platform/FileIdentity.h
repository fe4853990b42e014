#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include <sys/stat.h>

namespace keldrin {

// What tells, without reading a file, that it was changed or replaced: its
// device, inode, size, modification time and change time (to the nanosecond).
// The change time is the kernel's own and no user can set it, so a file
// rewritten in place and given back its old size and modification time still
// differs.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSeconds = 0;
    qint64 mtimeNanoseconds = 0;
    qint64 ctimeSeconds = 0;
    qint64 ctimeNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;

    // Whether a link at the path counts as the file it names or as itself.
    enum class Links {
        Follow,
        AsThemselves
    };
    // The identity of what stands at `path`; all zero when nothing is there.
    static FileIdentity ofPath(const QString& path, Links links = Links::Follow);
    // The identity of the regular file at `path` (a link counts as the file it
    // names); nullopt when no regular file is there.
    static std::optional<FileIdentity> ofRegularFile(const QString& path);

    static FileIdentity of(const struct ::stat& status)
    {
        return FileIdentity{static_cast<quint64>(status.st_dev),         static_cast<quint64>(status.st_ino),
                            static_cast<qint64>(status.st_size),         static_cast<qint64>(status.st_mtim.tv_sec),
                            static_cast<qint64>(status.st_mtim.tv_nsec), static_cast<qint64>(status.st_ctim.tv_sec),
                            static_cast<qint64>(status.st_ctim.tv_nsec)};
    }
};

}  // namespace keldrin

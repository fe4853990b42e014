#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace keldrin {

// The size of a file system and the room left on it.
struct DiskSpaceFigures {
    quint64 totalBytes = 0;
    quint64 availableBytes = 0;  // what a program without special rights may still write
};

// The file systems' sizes and free room.
class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // The figures of the file system that holds `path`; nothing when they
    // cannot be read (the path does not exist, ...).
    virtual std::optional<DiskSpaceFigures> spaceOf(const QString& path) const = 0;
};

}  // namespace keldrin

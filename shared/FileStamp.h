#pragma once

#include "platform/DateTime.h"

#include <QString>

namespace keldrin {

// The stamp of a file that does not exist (or is not a regular file).
inline constexpr DateTime kMissingFileStamp{-1.0};

// The last-write time of the regular file at `path` as a local date-time, in the
// file-system date-and-time form of 2-second resolution: milliseconds dropped and
// the seconds rounded down to an even number, so two writes within the same
// 2-second step give the same stamp. A symbolic link counts as the file it points
// to. kMissingFileStamp when no regular file is there (a folder, a dangling link).
DateTime GetFileStamp(const QString& path);

}  // namespace keldrin

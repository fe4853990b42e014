/*
 * Turns a regular file's last-write time into a local DateTime truncated to an even second, or
 * gives the missing-file stamp.
 */
#include "shared/FileStamp.h"

#include <QFileInfo>

namespace keldrin {

DateTime GetFileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return kMissingFileStamp;
    const QDateTime written = info.fileTime(QFileDevice::FileModificationTime).toLocalTime();
    if (!written.isValid())
        return kMissingFileStamp;
    const QDate date = written.date();
    const QTime time = written.time();
    // Subtracting the odd remainder rounds down, so 13:05:37 becomes 13:05:36; milliseconds drop
    // out because only whole fields are passed.
    return DateTime::fromCivil(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                               time.second() - time.second() % 2);
}

}  // namespace keldrin

/*
 * Reads a file's identity from its status record: ofPath uses stat, or lstat when links count as
 * themselves, and ofRegularFile accepts only regular files.
 */
#include "platform/FileIdentity.h"

#include <QFile>

namespace keldrin {

FileIdentity FileIdentity::ofPath(const QString& path, Links links)
{
    struct ::stat status {};
    const QByteArray name = QFile::encodeName(path);
    // With lstat, a link at the path yields the link's own device, inode, size and times, not
    // those of the file it names.
    const int result = links == Links::Follow ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    // A failed call yields the zero identity, so every missing path compares equal to every other.
    return result == 0 ? of(status) : FileIdentity{};
}

std::optional<FileIdentity> FileIdentity::ofRegularFile(const QString& path)
{
    struct ::stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return of(status);
}

}  // namespace keldrin

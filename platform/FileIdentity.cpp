#include "platform/FileIdentity.h"

#include <QFile>

namespace keldrin {

FileIdentity FileIdentity::ofPath(const QString& path, Links links)
{
    struct ::stat status {};
    const QByteArray name = QFile::encodeName(path);
    const int result = links == Links::Follow ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    return result == 0 ? of(status) : FileIdentity{};
}

}  // namespace keldrin

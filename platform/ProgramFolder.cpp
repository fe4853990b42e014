#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace keldrin {

ProgramFolder::ProgramFolder(QString path) : path_(QDir::cleanPath(std::move(path))) {}

ProgramFolder ProgramFolder::ofRunningExecutable()
{
    return ProgramFolder(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath());
}

QString ProgramFolder::file(const QString& relative) const
{
    return joinPath(path_, relative);
}

QString joinPath(const QString& first, const QString& second)
{
    QString joined = first + QLatin1Char('/') + second;
    joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (joined.contains(QLatin1String("//")))
        joined.replace(QLatin1String("//"), QLatin1String("/"));
    return joined;
}

QString resolveCaseInsensitive(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return path;
}

}  // namespace keldrin

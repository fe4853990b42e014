/*
 * Installs skin files into the skins folder along with the pictures their style sheets reference
 * by relative path, and deletes installed skin files.
 */
#include "config/settings/SkinLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace keldrin::config {

namespace {

// Replaces `target` with a copy of `source`.
bool copyReplacing(const QString& source, const QString& target, QString* error)
{
    // The target's folder is made and any old file removed first, because QFile::copy does not
    // overwrite an existing file.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    QFile file(source);
    if (file.copy(target))
        return true;
    if (error)
        *error = QStringLiteral("cannot copy %1 to %2: %3").arg(source, target, file.errorString());
    return false;
}

}  // namespace

std::optional<SkinEntry> SkinLibrary::add(const QString& source, QString* error) const
{
    const QFileInfo sourceInfo(source);
    // The source must read as skin text before anything is copied; an unreadable skin stops here.
    const std::optional<QString> sheet = readSkinText(source, error);
    if (!sheet)
        return std::nullopt;
    const QDir sourceFolder = sourceInfo.absoluteDir();
    const QDir targetFolder(folder_);
    const QString target = targetFolder.filePath(sourceInfo.fileName());
    // canonicalFilePath is empty for a missing file, so this matches only when the target exists
    // and is the source itself, where removing the target would delete the source.
    if (QFileInfo(target).canonicalFilePath() == sourceInfo.canonicalFilePath())
        return SkinEntry{skinNameOf(target), target};

    if (!copyReplacing(source, target, error))
        return std::nullopt;
    for (const QString& picture : relativePictures(*sheet)) {
        // cleanPath folds "a/../../b" to "../b", so the ".." test catches paths that leave the
        // skin's folder; missing pictures are skipped.
        const QString clean = QDir::cleanPath(picture);
        // Only what lies inside the skin's own folder comes along.
        if (clean.startsWith(QLatin1String("..")) || !QFileInfo(sourceFolder.filePath(clean)).isFile())
            continue;
        // A failed picture copy is ignored, and the skin is still reported as installed.
        copyReplacing(sourceFolder.filePath(clean), targetFolder.filePath(clean), nullptr);
    }
    return SkinEntry{skinNameOf(target), target};
}

bool SkinLibrary::remove(const QString& path)
{
    return QFile::remove(path);
}

}  // namespace keldrin::config

/*
 * Locates log databases through ProgramFolder and builds their connection text. A missing log is
 * made through SharedFolder as an owned 0600 copy of the template.
 */
#include "shared/LogDatabaseFormat.h"

#include "platform/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace keldrin::logdb {

QString userLogPath(const QString& programFolder, const QString& account)
{
    return ProgramFolder(programFolder).userLogPath(account);
}

QString templatePath(const QString& programFolder)
{
    return ProgramFolder(programFolder).logTemplate();
}

QString connectionText(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=") + path
        + QStringLiteral(";Persist Security Info=True");
}

SharedFolder::Outcome ensureUserLog(const QString& userLogPath, const QString& templatePath, const FileOwner& owner)
{
    const QFileInfo log(userLogPath);
    // The log is handled by file name inside its own folder. The template is read only inside the
    // callback given to ensureFile, so it is read only when ensureFile calls that callback.
    return SharedFolder(log.absolutePath()).ensureFile(log.fileName(), owner, 0600, [&templatePath] {
        QFile source(templatePath);
        QByteArray bytes;
        if (source.open(QIODevice::ReadOnly))
            bytes = source.readAll();
        // An open failure or a read error throws rather than returning partial bytes; an empty but
        // readable template returns an empty array.
        if (!source.isOpen() || source.error() != QFile::NoError)
            throw SharedFolderError(QStringLiteral("cannot read the log template %1: %2")
                                        .arg(templatePath, source.errorString())
                                        .toStdString());
        return bytes;
    });
}

}  // namespace keldrin::logdb

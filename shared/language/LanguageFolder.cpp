/*
 * Lists the installed languages by rereading the searched folder on each call. Each .lng or .lngu
 * file whose code is not yet taken has its language name read. find scans that list, so its cost
 * grows with the number of files.
 */
#include "shared/language/LanguageFolder.h"

#include "shared/language/LanguageFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace keldrin {

LanguageFolder::LanguageFolder(QString languageFolder, QString programFolder)
    : languageFolder_(std::move(languageFolder)), programFolder_(std::move(programFolder))
{}

QString LanguageFolder::searchedFolder() const
{
    // An existing folder is used even when it is empty; only a missing one falls back to the
    // program folder.
    return QFileInfo(languageFolder_).isDir() ? languageFolder_ : programFolder_;
}

QList<LanguageEntry> LanguageFolder::languages() const
{
    const QDir folder(searchedFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.lng"), QStringLiteral("*.lngu")},
                                               QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    QList<LanguageEntry> entries;
    for (const QString& fileName : files) {
        const QString code = codeOf(fileName);
        if (code.isEmpty())
            continue;
        // Only named entries are compared, so a file without a name does not block a later file of
        // the same code.
        const bool known = std::any_of(entries.cbegin(), entries.cend(),
                                       [&](const LanguageEntry& entry) { return entry.code == code; });
        if (known)
            continue;
        const QString path = folder.filePath(fileName);
        const QString name = LanguageFile::readLanguageName(path);
        if (!name.isEmpty())
            entries.append({code, name, path});
    }
    return entries;
}

std::optional<LanguageEntry> LanguageFolder::find(const QString& code) const
{
    const QString wanted = code.toLower();
    for (const LanguageEntry& entry : languages()) {
        if (entry.code == wanted)
            return entry;
    }
    return std::nullopt;
}

QString LanguageFolder::codeOf(const QString& fileName)
{
    const qsizetype last = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot, or only a leading one, leaves no room for a code.
    if (last <= 0)
        return QString();
    const qsizetype before = fileName.lastIndexOf(QLatin1Char('.'), last - 1);
    if (before < 0)
        return QString();
    // For "Keldrin.ru.lng" the dots are at 7 and 10, so the two characters from 8 give "ru".
    return fileName.mid(before + 1, last - before - 1).toLower();
}

QList<LanguageEntry> sortedByName(QList<LanguageEntry> languages)
{
    std::stable_sort(languages.begin(), languages.end(), [](const LanguageEntry& a, const LanguageEntry& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return languages;
}

}  // namespace keldrin

#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace keldrin {

// An installed language: its code ("de"), its name ("Deutsch") and its file.
struct LanguageEntry {
    QString code;
    QString name;
    QString path;
};

// The language files "<any name>.<code>.lng" (or ".lngu") of the folder
// "Language". When that folder does not exist the program folder itself is
// searched; an existing but empty folder has no languages. Files are taken in
// the order of their names. Every call reads the folder again, so a file
// added or removed since is seen.
class LanguageFolder {
public:
    LanguageFolder(QString languageFolder, QString programFolder);

    // One entry per code, in file-name order: the first file of a code that
    // names its language gives the entry; files without a name, or whose
    // name has no code, are left out.
    QList<LanguageEntry> languages() const;
    // The entry of `code` (compared without regard to letter case); nullopt
    // when no file of that code names its language.
    std::optional<LanguageEntry> find(const QString& code) const;

    // The lower-case text between the last two dots of a file name ("ru" for
    // "Keldrin.ru.lng"); empty when the name has fewer than two dots.
    static QString codeOf(const QString& fileName);

private:
    QString searchedFolder() const;

    QString languageFolder_;
    QString programFolder_;
};

// The entries in the order of their names (stable: equal names keep their order).
QList<LanguageEntry> sortedByName(QList<LanguageEntry> languages);

}  // namespace keldrin

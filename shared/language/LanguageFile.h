#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace keldrin {

// One language file: INI text in UTF-8 (a byte-order mark is allowed).
//
//   [precision language file]
//   languagename=Deutsch
//   [Strings]                    the message boxes' captions and buttons (lng_MsgBtnYes, ...)
//   lng_MsgBtnYes=Ja
//   [Messages]                   texts the programs show, keyed by their English text
//   Please select user in top bar to start work=Bitte ...
//   [SetFrm]                     one section per window, named by its component name
//   SetFrm.Caption=Einstellungen
//   TrayIcon.Caption=Symbol im Infobereich zeigen
//
// Lines starting with ";" or "#" and blank lines are ignored. A key ends at the
// first "=" that is not written "\="; in keys and values "\n" stands for a
// line break, "\=" for "=" and "\\" for "\". A value is taken as written
// (blanks at its ends included), only a CR before the line end is dropped.
// Section and key names compare without regard to letter case and to blanks
// at their ends; a repeated key keeps its first value.
class LanguageFile {
public:
    static inline const QString kHeaderSection = QStringLiteral("precision language file");
    static inline const QString kNameKey = QStringLiteral("languagename");
    static inline const QString kStringsSection = QStringLiteral("Strings");
    static inline const QString kMessagesSection = QStringLiteral("Messages");

    // Parses the text of a file. Returns nullopt and sets `error` when the
    // bytes are not UTF-8 or a line is neither a section, a key nor a comment.
    static std::optional<LanguageFile> parse(const QByteArray& bytes, QString* error = nullptr);
    // Reads and parses the file at `path`; nullopt with `error` set when it
    // cannot be read or parsed.
    static std::optional<LanguageFile> read(const QString& path, QString* error = nullptr);

    // The language name of the file at `path` without reading the rest: a
    // file whose other lines are broken still names its language. Empty when
    // the file cannot be read or names none.
    static QString readLanguageName(const QString& path);

    // The value of "languagename" in the header section; empty when missing.
    QString languageName() const;
    // The value of `key` in `section`; nullopt when either is missing.
    std::optional<QString> text(const QString& section, const QString& key) const;
    // The keys of a section in file order (empty when the section is missing).
    QStringList keys(const QString& section) const;

private:
    struct Section {
        QStringList keys;
        QHash<QString, QString> values;  // by case-folded key
    };
    QHash<QString, Section> sections_;  // by case-folded name
};

}  // namespace keldrin

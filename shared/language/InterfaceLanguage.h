#pragma once

#include "shared/language/LanguageFile.h"
#include "shared/language/LanguageFolder.h"

#include <QDateTime>
#include <QTranslator>

#include <optional>

namespace keldrin {

// The language the interface is shown in: one language file of the language
// folder, or none (the designed texts). As a QTranslator installed into the
// application it answers QCoreApplication::translate(context, text) from the
// section `context` of the file, keyed by the designed text; a text it does
// not have stays as designed.
//
// Main thread only. changed() tells that another file (or none) is in use;
// the windows are translated by whoever listens (the widget layer). A
// language that is not found or cannot be read leaves the windows' texts as
// they are.
class InterfaceLanguage : public QTranslator {
    Q_OBJECT
public:
    static inline const QString kFallbackCode = QStringLiteral("en");

    // What setCode() did. Only Loaded changes the texts: otherwise the file
    // in use (if any) stays, so the windows keep the texts they have.
    enum class Outcome {
        Ignored,  // an empty code: nothing changes
        NotFound,  // no file of that code: code() and name() are empty
        Unreadable,  // the code's file cannot be read: code() and name() are its, lastError() says why
        Loaded,  // its file is in use
    };

    explicit InterfaceLanguage(LanguageFolder folder, QObject* parent = nullptr);

    // Uses the file of `code` (see Outcome). Emits changed() when Loaded.
    Outcome setCode(const QString& code);

    // The language chosen at start, and again whenever the enforcer looks:
    // `settingsValue` (the settings key's "Language"; nullopt when missing),
    // else the language of `localeName` ("de_DE" gives "de"); when that code
    // has no file, "en"; when that has none either, no language. Reads the
    // file only when the choice, or the chosen file on disk, changed; returns
    // whether the texts changed (and then emits changed()).
    bool choose(const std::optional<QString>& settingsValue, const QString& localeName);

    // The code of the language chosen last; empty when it was not found.
    const QString& code() const { return code_; }
    // The name from its file; empty when none.
    const QString& name() const { return name_; }
    // Why the last file could not be read; empty when it could.
    const QString& lastError() const { return lastError_; }
    // The file the texts come from; null when none (the designed texts).
    const LanguageFile* file() const { return file_ ? &*file_ : nullptr; }
    // A text of the file: `key` of `section`; `designed` when it has none.
    QString text(const QString& section, const QString& key, const QString& designed) const;

    const LanguageFolder& folder() const { return folder_; }

    // QTranslator: the section `context`, key `sourceText`; a null text when missing.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return !file_; }

    // The language part of a locale name: "de_DE.UTF-8" gives "de", "C" gives "c".
    static QString codeOfLocale(const QString& localeName);

signals:
    void changed();

private:
    Outcome load(const LanguageEntry& entry);

    LanguageFolder folder_;
    QString code_;
    QString name_;
    QString lastError_;
    std::optional<LanguageFile> file_;
    // What the file in use was read from, so a change on disk is seen.
    QString path_;
    QDateTime modified_;
    qint64 size_ = -1;
};

// A text the program builds at run time, in the interface language: `key` of
// `section` of the language installed in the application; `designed` when
// it has none (or no language is installed).
QString uiText(const char* section, const char* key, const QString& designed);
// A message of the section "Messages", keyed by its designed text.
QString uiMessage(const QString& designed);

}  // namespace keldrin

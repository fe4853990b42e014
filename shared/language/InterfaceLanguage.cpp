/*
 * Keeps the interface's language file in step with a chosen code. setCode and choose pick an entry
 * of the language folder, and load emits changed() only when the file was read. Text lookups fall
 * back to the designed text when the file or key is missing.
 */
#include "shared/language/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace keldrin {

InterfaceLanguage::InterfaceLanguage(LanguageFolder folder, QObject* parent)
    : QTranslator(parent), folder_(std::move(folder))
{}

InterfaceLanguage::Outcome InterfaceLanguage::setCode(const QString& code)
{
    if (code.isEmpty())
        return Outcome::Ignored;
    const std::optional<LanguageEntry> entry = folder_.find(code);
    if (!entry) {
        // The file in use stays, so the windows keep their texts; only the code and name are
        // cleared.
        code_.clear();
        name_.clear();
        return Outcome::NotFound;
    }
    return load(*entry);
}

bool InterfaceLanguage::choose(const std::optional<QString>& settingsValue, const QString& localeName)
{
    // A stored but empty setting does not fall back to the locale: it goes straight to "en".
    const QString wanted = settingsValue.value_or(codeOfLocale(localeName));
    std::optional<LanguageEntry> entry = wanted.isEmpty() ? std::nullopt : folder_.find(wanted);
    if (!entry)
        entry = folder_.find(kFallbackCode);
    if (!entry) {
        if (code_.isEmpty() && !file_)
            return false;
        code_.clear();
        name_.clear();
        lastError_.clear();
        file_.reset();
        path_.clear();
        emit changed();
        return true;
    }
    const QFileInfo info(entry->path);
    if (file_ && entry->path == path_ && entry->code == code_ && info.lastModified() == modified_
        && info.size() == size_)
        return false;
    return load(*entry) == Outcome::Loaded;
}

InterfaceLanguage::Outcome InterfaceLanguage::load(const LanguageEntry& entry)
{
    // Code and name are set before the read. On Unreadable they name the failed language, while
    // file_ and the texts stay as they were.
    code_ = entry.code;
    name_ = entry.name;
    lastError_.clear();
    const QFileInfo info(entry.path);
    std::optional<LanguageFile> file = LanguageFile::read(entry.path, &lastError_);
    if (!file)
        return Outcome::Unreadable;
    file_ = std::move(file);
    path_ = entry.path;
    modified_ = info.lastModified();
    size_ = info.size();
    emit changed();
    return Outcome::Loaded;
}

QString InterfaceLanguage::text(const QString& section, const QString& key, const QString& designed) const
{
    if (!file_)
        return designed;
    return file_->text(section, key).value_or(designed);
}

QString InterfaceLanguage::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!file_ || !context || !sourceText)
        return QString();
    // A null string for a missing text lets Qt try other translators and otherwise keep the source
    // text.
    return file_->text(QString::fromUtf8(context), QString::fromUtf8(sourceText)).value_or(QString());
}

QString uiText(const char* section, const char* key, const QString& designed)
{
    const QString translated = QCoreApplication::translate(section, key);
    // QCoreApplication::translate returns the key itself when no installed translator has it, and
    // that is taken as missing.
    return translated == QLatin1String(key) ? designed : translated;
}

QString uiMessage(const QString& designed)
{
    const QByteArray key = designed.toUtf8();
    return uiText("Messages", key.constData(), designed);
}

QString InterfaceLanguage::codeOfLocale(const QString& localeName)
{
    QString code = localeName;
    // "de_DE.UTF-8" first loses ".UTF-8", then "_DE", giving "de"; "sr@latin" gives "sr".
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char('@'), QLatin1Char('_'), QLatin1Char('-')})
        code = code.section(separator, 0, 0);
    return code.toLower();
}

}  // namespace keldrin

/*
 * Defines the table of settings-key values, each with its scope, kind and default, and
 * FormStorage, which keeps one scope's rows as text in a hash. The constructor seeds the defaults,
 * and restore() replaces them with what the registry holds. store() writes every row back and
 * marks them written, and storeIfNotWritten() skips the write while that mark stands. Between
 * these calls, flags and integers are held as text: "TRUE"/"FALSE" and decimal numbers.
 */
#include "config/settings/SettingsValues.h"

#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"
#include "shared/WebAddresses.h"

#include <cstdio>

namespace keldrin::config {

namespace {

// The default of "SkinM_SkinDirectory": the program folder's skins folder.
const QString kSkinsFolderMark = QStringLiteral("<skins folder>");

}  // namespace

const QList<SettingsValue>& settingsValues()
{
    using S = SettingsScope;
    using K = SettingsKind;
    using Key = SettingsKey;
    // Built once on first use, so every FormStorage, names() and restore() see the same rows in
    // the same order.
    static const QList<SettingsValue> values = {
        {Key::TrayIcon_Checked, S::SettingsWindow, K::Flag, QStringLiteral("FALSE")},
        {Key::CheckUpdates_Checked, S::SettingsWindow, K::Flag, QStringLiteral("FALSE")},
        {Key::ShowAlert_Checked, S::SettingsWindow, K::Flag, QStringLiteral("TRUE")},
        {Key::BeepOnAlert_Checked, S::SettingsWindow, K::Flag, QStringLiteral("FALSE")},
        {Key::UseProxy_Checked, S::SettingsWindow, K::Flag, QStringLiteral("FALSE")},
        {Key::http_name_Text, S::SettingsWindow, K::Text, QString()},
        {Key::http_pport_Text, S::SettingsWindow, K::Text, QString()},
        {Key::sEdit3_Text, S::SettingsWindow, K::Text, QString()},
        {Key::sEdit4_Text, S::SettingsWindow, K::Text, QString()},
        {Key::username_Text, S::SettingsWindow, K::Text, QString()},
        {Key::password_Text, S::SettingsWindow, K::Text, QString()},
        {Key::ProfileList_Text, S::ProfileEditor, K::Text, QString()},
        {Key::ProfileList_ItemIndex, S::ProfileEditor, K::Integer, QStringLiteral("-1")},
        {Key::SkinM_SkinName, S::MainWindow, K::Text, QString()},
        {Key::SkinM_SkinDirectory, S::MainWindow, K::Text, kSkinsFolderMark},
        // The default is the user's own language (InterfaceLanguage::choose).
        {Key::Language, S::LanguageMenu, K::Text, QString()},
        {kUpdatePageValue, S::ReadOnly, K::Text, WebAddresses::kUpdatePage},
    };
    return values;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

FormStorage::FormStorage(Registry& registry, SettingsScope scope, ProgramFolder folder)
    : registry_(registry), scope_(scope), folder_(std::move(folder))
{
    // Only rows of this scope enter values_; text() gives the empty text for any other name, and
    // setText asserts on it.
    for (const SettingsValue& value : settingsValues()) {
        if (value.scope == scope_)
            values_.insert(value.name, defaultOf(value));
    }
}

QString FormStorage::defaultOf(const SettingsValue& value) const
{
    // A row whose default equals kSkinsFolderMark gets the program folder's skins folder with a
    // trailing '/'; every other default is returned as written.
    if (value.defaultText == kSkinsFolderMark)
        return folder_.skinsFolder() + QLatin1Char('/');
    return value.defaultText;
}

void FormStorage::restore()
{
    // A SettingsKey over the same registry does the reading; its rules decide what a malformed
    // value gives.
    const SettingsKey key(registry_);
    for (const SettingsValue& value : settingsValues()) {
        if (value.scope != scope_)
            continue;
        const QString fallback = defaultOf(value);
        // Flags pass their default to editorFlag as a bool and come back as TRUE or FALSE; an
        // integer read as a DWORD becomes signed text, so 0xFFFFFFFF gives "-1"; text rows use
        // textOr with the default.
        if (value.kind == SettingsKind::Flag)
            values_[value.name] = flagText(key.editorFlag(value.name, fallback == QLatin1String("TRUE")));
        else if (value.kind == SettingsKind::Integer)
            values_[value.name] =
                key.dword(value.name) ? QString::number(static_cast<qint32>(*key.dword(value.name))) : fallback;
        else
            values_[value.name] = key.textOr(value.name, fallback);
    }
    // After a restore the values count as unwritten, so storeIfNotWritten() writes them at program
    // end.
    written_ = false;
}

bool FormStorage::store()
{
    // The first failing write leaves the loop; rows written before it stay in the registry, and
    // written_ keeps its earlier value.
    try {
        for (const SettingsValue& value : settingsValues()) {
            if (value.scope != scope_)
                continue;
            // An integer is stored as its text's toInt() cast to unsigned, so "-1" becomes
            // 0xFFFFFFFF, which restore() reads back as "-1"; text that is not a number is stored
            // as 0.
            const QString& text = values_[value.name];
            if (value.kind == SettingsKind::Integer)
                registry_.writeDword(SettingsKey::kRoot, SettingsKey::kKeyPath, value.name,
                                     static_cast<quint32>(text.toInt()));
            else
                registry_.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, value.name, text);
        }
    } catch (const RegistryError& error) {
        // Nothing is shown to the parent; the next close tries again.
        std::fprintf(stderr, "zrnkd: cannot store the settings: %s\n", error.what());
        return false;
    }
    written_ = true;
    return true;
}

bool FormStorage::storeIfNotWritten()
{
    // While written_ is true this touches no registry; otherwise store() runs and its result is
    // returned.
    return written_ || store();
}

QString FormStorage::text(const QString& name) const
{
    return values_.value(name);
}

bool FormStorage::flag(const QString& name) const
{
    // Only the exact text TRUE counts; a name outside the scope gives false.
    return values_.value(name) == QLatin1String("TRUE");
}

void FormStorage::setText(const QString& name, const QString& value)
{
    // The name must be one of the scope's rows; store() walks the table, so a name added here that
    // is not in it would never be written.
    Q_ASSERT(values_.contains(name));
    values_[name] = value;
}

void FormStorage::setFlag(const QString& name, bool value)
{
    setText(name, flagText(value));
}

QStringList FormStorage::names() const
{
    // Walks the table rather than the hash, so the order is the table's and not QHash's.
    QStringList names;
    for (const SettingsValue& value : settingsValues()) {
        if (value.scope == scope_)
            names << value.name;
    }
    return names;
}

}  // namespace keldrin::config

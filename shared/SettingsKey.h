#pragma once

#include "platform/registry/Registry.h"

#include <QString>

#include <optional>

namespace keldrin {

// Reads the settings key HKEY_LOCAL_MACHINE\Software\ZRNUtils\ZRNKD\MainSettings
// that the configuration program writes and the enforcer reads. Stateless: every
// call reads the registry again, so a changed value is seen at the next call. A
// missing key is not an error: every value then reads as missing.
class SettingsKey {
public:
    static constexpr RegistryRoot kRoot = RegistryRoot::LocalMachine;
    static inline const QString kKeyPath = QStringLiteral("Software\\ZRNUtils\\ZRNKD\\MainSettings");

    // Value names (component name, "_", property name).
    static inline const QString TrayIcon_Checked = QStringLiteral("TrayIcon_Checked");
    static inline const QString ShowAlert_Checked = QStringLiteral("ShowAlert_Checked");
    static inline const QString BeepOnAlert_Checked = QStringLiteral("BeepOnAlert_Checked");
    static inline const QString CheckUpdates_Checked = QStringLiteral("CheckUpdates_Checked");
    static inline const QString UseProxy_Checked = QStringLiteral("UseProxy_Checked");
    static inline const QString http_name_Text = QStringLiteral("http_name_Text");
    static inline const QString http_pport_Text = QStringLiteral("http_pport_Text");
    static inline const QString sEdit3_Text = QStringLiteral("sEdit3_Text");
    static inline const QString sEdit4_Text = QStringLiteral("sEdit4_Text");
    static inline const QString username_Text = QStringLiteral("username_Text");
    static inline const QString password_Text = QStringLiteral("password_Text");
    static inline const QString ProfileList_Text = QStringLiteral("ProfileList_Text");
    static inline const QString ProfileList_ItemIndex = QStringLiteral("ProfileList_ItemIndex");  // a DWORD
    static inline const QString SkinM_SkinName = QStringLiteral("SkinM_SkinName");
    static inline const QString SkinM_SkinDirectory = QStringLiteral("SkinM_SkinDirectory");
    static inline const QString Language = QStringLiteral("Language");

    explicit SettingsKey(const Registry& registry) : registry_(registry) {}

    // The string value `name`; the empty text when it is missing or not a string.
    QString text(const QString& name) const;
    // The string value `name`; nullopt when it is missing or not a string.
    std::optional<QString> optionalText(const QString& name) const;
    // The string value `name`; `fallback` when it is missing or not a string (a
    // stored empty text is returned as it is).
    QString textOr(const QString& name, const QString& fallback) const;
    // The integer value `name`; nullopt when it is missing or not an integer.
    std::optional<quint32> dword(const QString& name) const;

    // A check box as the enforcer reads it: true only for the text exactly "TRUE"
    // (capitals); "true", "YES", a missing value and anything else are false.
    bool enforcerFlag(const QString& name) const;
    // A check box as the configuration program reads it: "TRUE", "YES", "Y" are
    // true and "FALSE", "NO", "N" false, in any letter case; a missing value or
    // any other text gives `defaultValue` (the control keeps its designed state).
    bool editorFlag(const QString& name, bool defaultValue) const;

private:
    const Registry& registry_;
};

}  // namespace keldrin

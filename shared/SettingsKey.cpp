/*
 * Reads values from the one settings key through the Registry passed in. Every string reader ends
 * in optionalText, so each call reads the registry afresh. The two flag readers interpret the same
 * stored text by different rules.
 */
#include "shared/SettingsKey.h"

#include <QStringList>

namespace keldrin {

QString SettingsKey::text(const QString& name) const
{
    return textOr(name, QString());
}

std::optional<QString> SettingsKey::optionalText(const QString& name) const
{
    return registry_.readString(kRoot, kKeyPath, name);
}

QString SettingsKey::textOr(const QString& name, const QString& fallback) const
{
    // value_or keeps a stored empty text, so only a missing or non-string value yields the
    // fallback.
    return optionalText(name).value_or(fallback);
}

std::optional<quint32> SettingsKey::dword(const QString& name) const
{
    return registry_.readDword(kRoot, kKeyPath, name);
}

bool SettingsKey::enforcerFlag(const QString& name) const
{
    return text(name) == QLatin1String("TRUE");
}

bool SettingsKey::editorFlag(const QString& name, bool defaultValue) const
{
    // The lists are matched without regard to case, so "yes" or "n" count; an empty or missing
    // text matches neither list and gives defaultValue.
    static const QStringList trueTexts = {QStringLiteral("TRUE"), QStringLiteral("YES"), QStringLiteral("Y")};
    static const QStringList falseTexts = {QStringLiteral("FALSE"), QStringLiteral("NO"), QStringLiteral("N")};
    const QString value = text(name);
    if (trueTexts.contains(value, Qt::CaseInsensitive))
        return true;
    if (falseTexts.contains(value, Qt::CaseInsensitive))
        return false;
    return defaultValue;
}

}  // namespace keldrin

/*
 * Applies a chosen interface language and stores the code in use in the registry; also builds the
 * warning for a window the language cannot be applied to.
 */
#include "config/settings/LanguageSetting.h"

#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"

#include <cstdio>

namespace keldrin::config {

InterfaceLanguage::Outcome pickLanguage(InterfaceLanguage& language, Registry& registry, const QString& code)
{
    // The code written is language.code() after setCode, not `code`, so it can differ from the one
    // asked for.
    const InterfaceLanguage::Outcome outcome = language.setCode(code);
    try {
        registry.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::Language, language.code());
    } catch (const RegistryError& error) {
        // A registry failure is only printed to stderr; the outcome of setCode is still returned.
        std::fprintf(stderr, "zrnkd: cannot store the language: %s\n", error.what());
    }
    return outcome;
}

QString translationFailureText(const InterfaceLanguage& language, const QString& component, const QString& className)
{
    return language.name() + QStringLiteral(" (") + language.code() + QStringLiteral("): [") + component
        + QStringLiteral(" (") + className + QStringLiteral(")]") + language.lastError();
}

}  // namespace keldrin::config

/*
 * Keeps the interface language in step with the settings key. The constructor has the window
 * translator check again before any window shows, starts a repeating timer and checks once at
 * once. Each check passes the stored choice and the account's locale name to the language object.
 */
#include "enforcer/windows/EnforcerLanguage.h"

#include "shared/SettingsKey.h"

namespace keldrin::enforcer {

EnforcerLanguage::EnforcerLanguage(const Registry& registry, const ProgramFolder& folder, QString localeName,
                                   QObject* parent)
    : QObject(parent),
      registry_(registry),
      localeName_(std::move(localeName)),
      language_(LanguageFolder(folder.languageFolder(), folder.path())),
      windows_(language_, kSectionPrefix)
{
    windows_.setBeforeShowing([this] { look(); });
    lookTimer_.setInterval(kLookIntervalMs);
    connect(&lookTimer_, &QTimer::timeout, this, &EnforcerLanguage::look);
    lookTimer_.start();
    look();
}

void EnforcerLanguage::look()
{
    language_.choose(SettingsKey(registry_).optionalText(SettingsKey::Language), localeName_);
}

}  // namespace keldrin::enforcer

#pragma once

#include "shared/language/InterfaceLanguage.h"

#include <QString>

namespace keldrin {
class Registry;
}

namespace keldrin::config {

// View > Language: uses the language `code` and writes the code then in use
// to the settings key's "Language" (the empty text when its file is gone, so
// the next start falls back to "en"). A failed write shows nothing.
InterfaceLanguage::Outcome pickLanguage(InterfaceLanguage& language, Registry& registry, const QString& code);

// The warning shown when the language cannot be applied to a window: the
// language's name, " (", its code, "): [", the window's component name, " (",
// its class name, ")]" and the reason.
QString translationFailureText(const InterfaceLanguage& language, const QString& component, const QString& className);

}  // namespace keldrin::config

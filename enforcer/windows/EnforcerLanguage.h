#pragma once

#include "platform/ProgramFolder.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowLanguage.h"

#include <QObject>
#include <QTimer>

namespace keldrin {
class Registry;
}

namespace keldrin::enforcer {

// The interface language of the enforcer: the settings key's "Language" that
// zrnkd writes, else the language of the account's locale, else English;
// from the language files of the program folder's "Language". The enforcer's
// windows (lock window, break warning, pause dialog, tray menu; sections
// "kdnwatch.<component>") and its block page follow it. The choice is read
// again at start, before a window shows and every kLookIntervalMs, so a
// language picked in zrnkd reaches a running enforcer without a restart; the
// files are read again only when the choice or the chosen file changed.
class EnforcerLanguage : public QObject {
public:
    static constexpr int kLookIntervalMs = 5000;
    static inline const QString kSectionPrefix = QStringLiteral("kdnwatch.");

    // `registry` outlives this object.
    EnforcerLanguage(const Registry& registry, const ProgramFolder& folder, QString localeName,
                     QObject* parent = nullptr);

    // Reads the choice again; every window is translated when it changed.
    void look();
    // Translates every window now (one made since, such as the tray menu).
    void translateAll() const { windows_.translateAll(); }

    const InterfaceLanguage& language() const { return language_; }
    const QTimer& lookTimer() const { return lookTimer_; }

private:
    const Registry& registry_;
    QString localeName_;
    InterfaceLanguage language_;
    WindowLanguage windows_;
    QTimer lookTimer_;
};

}  // namespace keldrin::enforcer

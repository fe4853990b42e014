#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace keldrin {

class InterfaceLanguage;

// Keeps every window of the program in the interface language: a window is
// translated each time it is shown, and all windows again when the language
// changes (WindowTranslator); a message box takes its texts from the
// language's messages and strings. The language is installed into the
// application as its translator, so QCoreApplication::translate() answers
// from it and widgets get a LanguageChange event when it changes.
//
// A window's section is `sectionPrefix` followed by its component name; a
// menu that drops from a window is translated with that window.
// Main thread only; installs itself as an event filter of the application.
class WindowLanguage : public QObject {
public:
    WindowLanguage(InterfaceLanguage& language, QString sectionPrefix, QObject* parent = nullptr);
    ~WindowLanguage() override;

    // Runs before a window is translated at its showing (the enforcer looks
    // whether the chosen language changed).
    void setBeforeShowing(std::function<void()> check) { beforeShowing_ = std::move(check); }

    // The section of `window`.
    QString sectionOf(const QWidget* window) const;
    // Translates `window` now (to the designed texts when no language is in use).
    void translate(QWidget* window) const;
    // Translates every window of the application.
    void translateAll() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void languageChanged();

    InterfaceLanguage& language_;
    QString sectionPrefix_;
    std::function<void()> beforeShowing_;
};

}  // namespace keldrin

#pragma once

#include "config/settings/SettingsValues.h"
#include "config/settings/SkinLibrary.h"
#include "config/settings/UpdateCheck.h"
#include "platform/ProgramFolder.h"
#include "shared/language/InterfaceLanguage.h"
#include "shared/widgets/WindowLanguage.h"

#include <QObject>

#include <memory>

class QMainWindow;
class QMenu;

namespace keldrin {
class Registry;
class Shell;
}  // namespace keldrin

namespace keldrin::config {

class AboutBox;
class DownloadWindow;
class ProgramSkin;
class Prompter;
class SettingsWindow;
class UpdateWindows;

// What the program's settings and shell work with.
struct ProgramSettingsEnvironment {
    ProgramFolder folder;
    Registry& registry;  // the machine hive with the settings key
    Prompter& prompter;
    Shell& shell;  // opens help pages, web pages, the mail and the update
    // The user's locale ("de_DE.UTF-8"): the language when the settings key names none.
    QString localeName;
    // The TLS settings of the update check (tests add their own certificate).
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

// The program's settings and shell around the main window: the interface
// language (chosen when this is made, every window translated at its showing)
// and View > Language, the skin, the settings window, the help, the web pages,
// the update check with its download window, and the about box.
//
// The settings window's and the main window's values are written to the
// settings key when their window closes and, when never written since they
// were restored, at mainWindowClosed() (the program's normal end), so a first run
// leaves every value the enforcer reads in the key.
class ProgramSettings final : public QObject {
    Q_OBJECT
public:
    // `window` is the main window, the owner of every window made here.
    ProgramSettings(const ProgramSettingsEnvironment& environment, QMainWindow& window);
    ~ProgramSettings() override;

    // Fills `menu` (View > Language) with the installed languages.
    void fillLanguageMenu(QMenu& menu);
    // View > Language: minimises the main window, uses the language `code`
    // and stores the code in use; the window comes back when it was found.
    void pickLanguage(const QString& code);

    // File > Settings.
    void showSettings();
    // Help > About Keldrin.
    void showAbout();
    // Help > Check for updates and the about box's button.
    void checkForUpdates();
    // Help contents; a page of the help with an anchor (the profile editor's links).
    void openHelp(const QString& page = QString(), const QString& anchor = QString());
    // A help link of the form "::/<page>#<anchor>" ("::/" is the contents).
    void openHelpTopic(const QString& topic);
    void openHomePage();
    void openProgramPage();
    void mailSupport();

    // Right after the main window first shows: the warning when the
    // language's file could not be read, and the quiet update check when
    // "Check updates automaticly" is ticked.
    void startUp();

    // The main window closed (the program's normal end): writes its values,
    // and the settings window's when not written since they were restored.
    void mainWindowClosed();

    InterfaceLanguage& language() { return language_; }
    SettingsWindow& settingsWindow() { return *settingsWindow_; }
    AboutBox& aboutBox() { return *aboutBox_; }
    DownloadWindow& downloadWindow() { return *downloadWindow_; }
    UpdateCheck& updateCheck() { return *updateCheck_; }
    ProgramSkin& skin() { return *skin_; }

signals:
    // A checked update was handed to the installer: the program is to end.
    void programEndRequested();

private:
    void open(const QString& target);
    // The language's file cannot be read: the windows keep their texts.
    void warnUntranslated();

    ProgramFolder folder_;
    Registry& registry_;
    Prompter& prompter_;
    Shell& shell_;
    QMainWindow& window_;
    InterfaceLanguage language_;
    WindowLanguage windowLanguage_;
    FormStorage settingsStorage_;
    FormStorage mainStorage_;
    SkinLibrary skins_;
    std::unique_ptr<ProgramSkin> skin_;
    std::unique_ptr<UpdateCheck> updateCheck_;
    SettingsWindow* settingsWindow_ = nullptr;
    AboutBox* aboutBox_ = nullptr;
    DownloadWindow* downloadWindow_ = nullptr;
    UpdateWindows* updateWindows_ = nullptr;
};

}  // namespace keldrin::config

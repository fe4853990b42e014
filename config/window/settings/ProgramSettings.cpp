/*
 * Assembles the program's settings around the main window and routes its menu commands. The
 * constructor fills its members in the header's declaration order, so folder_ and registry_ are
 * ready before the language, the form storages and the skin that use them; it chooses the language
 * and applies the stored skin before making the settings window, about box, download window and
 * update windows, all owned by the main window. Signals carry a skin choice to skin_, the about
 * box's button to the update check, and the update windows' end request out as
 * programEndRequested. startUp() runs once the main window shows, and mainWindowClosed() writes
 * the storages.
 */
#include "config/window/settings/ProgramSettings.h"

#include "config/settings/HelpPages.h"
#include "config/settings/LanguageSetting.h"
#include "config/window/Prompter.h"
#include "config/window/settings/AboutBox.h"
#include "config/window/settings/DownloadWindow.h"
#include "config/window/settings/LanguageMenu.h"
#include "config/window/settings/ProgramSkin.h"
#include "config/window/settings/SettingsWindow.h"
#include "config/window/settings/UpdateWindows.h"
#include "platform/os/Shell.h"
#include "shared/SettingsKey.h"
#include "shared/WebAddresses.h"

#include <QDir>
#include <QMainWindow>

#include <cstdio>

namespace keldrin::config {

namespace {

// The update page is the address stored under kUpdatePageValue, or WebAddresses::kUpdatePage when
// none is stored; the updates folder and the TLS settings complete the check's settings.
UpdateCheck::Settings updateSettings(const ProgramSettingsEnvironment& environment)
{
    return {QUrl(SettingsKey(environment.registry).textOr(kUpdatePageValue, WebAddresses::kUpdatePage)),
            environment.folder.updatesFolder(), environment.tls};
}

}  // namespace

ProgramSettings::ProgramSettings(const ProgramSettingsEnvironment& environment, QMainWindow& window)
    : QObject(&window),
      folder_(environment.folder),
      registry_(environment.registry),
      prompter_(environment.prompter),
      shell_(environment.shell),
      window_(window),
      language_(LanguageFolder(folder_.languageFolder(), folder_.path())),
      windowLanguage_(language_, QString()),
      settingsStorage_(registry_, SettingsScope::SettingsWindow, folder_),
      mainStorage_(registry_, SettingsScope::MainWindow, folder_),
      skins_(folder_.skinsFolder()),
      skin_(std::make_unique<ProgramSkin>(mainStorage_)),
      updateCheck_(std::make_unique<UpdateCheck>(updateSettings(environment)))
{
    // The language before any window shows: the stored choice, else the
    // user's own, else English.
    language_.choose(SettingsKey(registry_).optionalText(SettingsKey::Language), environment.localeName);

    // Creates the skins folder and any missing parents, so the settings window's Add dialog can
    // open in it.
    QDir().mkpath(skins_.folder());
    // Applied before any window is made, so every window shows with the skin from its first
    // showing.
    skin_->applyStored();

    // Parented to the main window, which deletes it; the pointers kept here do not own it.
    settingsWindow_ = new SettingsWindow(settingsStorage_, skins_, prompter_, &window_);
    // The settings window only reports the chosen name; skin_ applies and stores it.
    connect(settingsWindow_, &SettingsWindow::skinApplied, this, [this](const QString& name) { skin_->apply(name); });
    aboutBox_ = new AboutBox(folder_.accountPicture(), readSystemFacts, &window_);
    connect(aboutBox_, &AboutBox::checkUpdatesRequested, this, &ProgramSettings::checkForUpdates);
    downloadWindow_ = new DownloadWindow(&window_);
    updateWindows_ = new UpdateWindows(*updateCheck_, *downloadWindow_, prompter_, shell_, &window_);
    connect(updateWindows_, &UpdateWindows::programEndRequested, this, &ProgramSettings::programEndRequested);
}

ProgramSettings::~ProgramSettings() = default;

void ProgramSettings::startUp()
{
    // A non-empty lastError() comes from the choice made in the constructor: the chosen language's
    // file could not be read.
    if (!language_.lastError().isEmpty())
        warnUntranslated();
    // The flag comes from the settings storage, which the settings window restored when it was
    // made.
    if (settingsStorage_.flag(SettingsKey::CheckUpdates_Checked))
        updateWindows_->checkQuietly();
}

void ProgramSettings::fillLanguageMenu(QMenu& menu)
{
    // The LanguageMenu is a child of `menu` and lives as long as it; nothing here keeps a pointer
    // to it.
    auto* languages = new LanguageMenu(menu, language_);
    connect(languages, &LanguageMenu::picked, this, &ProgramSettings::pickLanguage);
}

void ProgramSettings::warnUntranslated()
{
    prompter_.message(&window_, QMessageBox::Warning, QString(),
                      translationFailureText(language_, window_.objectName(),
                                             QString::fromLatin1(window_.metaObject()->className())));
}

void ProgramSettings::pickLanguage(const QString& code)
{
    window_.showMinimized();
    // Qualified with config:: so it calls the free function, not this member of the same name.
    const InterfaceLanguage::Outcome outcome = config::pickLanguage(language_, registry_, code);
    if (language_.code().isEmpty())
        return;  // its file is gone: the texts stay, the window stays minimised
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    // The warning waits until the window is back, so it appears over a visible window.
    if (outcome == InterfaceLanguage::Outcome::Unreadable)
        warnUntranslated();
}

void ProgramSettings::showSettings()
{
    settingsWindow_->showSettings();
}

void ProgramSettings::showAbout()
{
    prompter_.run(*aboutBox_);
}

void ProgramSettings::checkForUpdates()
{
    updateWindows_->checkNow();
}

void ProgramSettings::openHelp(const QString& page, const QString& anchor)
{
    // An empty page opens the help contents.
    open(HelpPages::address(folder_, page.isEmpty() ? HelpPages::kContents : page, anchor));
}

void ProgramSettings::openHelpTopic(const QString& topic)
{
    QString path = topic;
    // "::/rules.htm#time" becomes "rules.htm#time", then page "rules.htm" and anchor "time"; "::/"
    // alone leaves an empty page, the contents; a topic without "#" gives an empty anchor.
    path.remove(0, path.startsWith(QStringLiteral("::/")) ? 3 : 0);
    openHelp(path.section(QLatin1Char('#'), 0, 0), path.section(QLatin1Char('#'), 1));
}

void ProgramSettings::openHomePage()
{
    open(WebAddresses::kHomePage);
}

void ProgramSettings::openProgramPage()
{
    open(WebAddresses::kProgramPage);
}

void ProgramSettings::mailSupport()
{
    open(WebAddresses::kSupportMail);
}

void ProgramSettings::open(const QString& target)
{
    // A missing browser or mail program is the desktop's to report.
    if (!shell_.open(target))
        std::fprintf(stderr, "zrnkd: no program could open %s\n", qPrintable(target));
}

void ProgramSettings::mainWindowClosed()
{
    mainStorage_.store();
    settingsStorage_.storeIfNotWritten();
}

}  // namespace keldrin::config

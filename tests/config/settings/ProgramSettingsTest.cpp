// The settings window, the language menu, the skins, help, the update windows
// and the about box as the parent meets them around a main window.

#include "config/window/settings/ProgramSettings.h"

#include "config/window/settings/AboutBox.h"
#include "config/window/settings/DownloadWindow.h"
#include "config/window/settings/ProgramSkin.h"
#include "config/window/settings/SettingsWindow.h"
#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"
#include "tests/config/MainWindowFixture.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/LocalHttpsServer.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>

namespace keldrin::test {
namespace {

using config::ProgramSettings;

// Every test shares a main window named MainForm, whose object name turns up in the language
// warning text. The destructor clears the application style sheet because an applied skin styles
// the whole application and would carry over into later tests.
class ProgramSettingsTest : public ::testing::Test {
protected:
    ProgramSettingsTest()
    {
        window.setObjectName(QStringLiteral("MainForm"));
        EXPECT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Language")));
    }
    ~ProgramSettingsTest() override { qApp->setStyleSheet(QString()); }

    // Replaces any earlier ProgramSettings with a new one that reads the registry and files as
    // they are now; the locale defaults to "C".
    ProgramSettings& make(const QString& localeName = QStringLiteral("C"))
    {
        settings = std::make_unique<ProgramSettings>(
            config::ProgramSettingsEnvironment{folder.folder(), registry, prompter, shell, localeName,
                                               server.clientConfiguration()},
            window);
        return *settings;
    }
    // "<missing>" tells an absent value apart from a stored empty string.
    QString stored(const QString& name) const
    {
        return registry.readString(SettingsKey::kRoot, SettingsKey::kKeyPath, name).value_or(QStringLiteral("<missing>"));
    }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        QFile file(folder.file(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Writes a language file with a languagename and one SetFrm caption, so a test can tell which
    // language the tray check box is showing.
    void writeLanguage(const QString& fileName, const QByteArray& name, const QByteArray& caption) const
    {
        writeFile(QStringLiteral("Language/") + fileName,
                  "[precision language file]\nlanguagename=" + name + "\n[SetFrm]\nTrayIcon.Caption=" + caption + "\n");
    }

    TempProgramFolder folder;
    Registry registry{folder.file(QStringLiteral("Registry")), QStringLiteral("parent")};
    ScriptedPrompter prompter;
    FakeShell shell;
    LocalHttpsServer server;
    QMainWindow window;
    std::unique_ptr<ProgramSettings> settings;
};

// The settings window is never opened, yet closing the main window writes every value with its
// default. ShowAlert is "TRUE", the other check boxes are "FALSE", the texts are empty, and the
// skin directory is the Skins folder with a trailing slash.
TEST_F(ProgramSettingsTest, AFirstRunThatNeverOpensTheSettingsWritesEveryValueAtTheEnd)
{
    make().mainWindowClosed();
    EXPECT_EQ(stored(SettingsKey::ShowAlert_Checked), QStringLiteral("TRUE"));
    for (const QString& name : {SettingsKey::TrayIcon_Checked, SettingsKey::BeepOnAlert_Checked,
                                SettingsKey::UseProxy_Checked, SettingsKey::CheckUpdates_Checked})
        EXPECT_EQ(stored(name), QStringLiteral("FALSE")) << name.toStdString();
    for (const QString& name : {SettingsKey::http_name_Text, SettingsKey::password_Text, SettingsKey::SkinM_SkinName})
        EXPECT_EQ(stored(name), QString()) << name.toStdString();
    EXPECT_EQ(stored(SettingsKey::SkinM_SkinDirectory), folder.file(QStringLiteral("Skins/")));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("Skins"))).isDir()) << "made at start";
}

TEST_F(ProgramSettingsTest, TheSettingsWindowShowsTheStoredValuesAndWritesThemAllWhenItCloses)
{
    // The hive holds "true" in lower case; the window shows it as checked, and the value is
    // written back as "TRUE".
    folder.writeMachineHive(QStringLiteral(R"([HKEY_LOCAL_MACHINE\Software\ZRNUtils\ZRNKD\MainSettings]
"TrayIcon_Checked"="true"
"http_name_Text"="proxy.lan"
)"));
    config::SettingsWindow& window = make().settingsWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Settings "));
    // The scripted prompter runs this callback in place of showing the dialog, and its return
    // value becomes the dialog's result.
    prompter.dialogs.push_back([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, &window);
        EXPECT_EQ(window.currentPanel(), 0) << "Main comes first";
        EXPECT_TRUE(window.checkBox(SettingsKey::TrayIcon_Checked)->isChecked()) << "the editor's rule: any case";
        EXPECT_TRUE(window.checkBox(SettingsKey::ShowAlert_Checked)->isChecked()) << "the default";
        EXPECT_EQ(window.edit(SettingsKey::http_name_Text)->text(), QStringLiteral("proxy.lan"));
        window.showPanel(1);
        window.checkBox(SettingsKey::UseProxy_Checked)->setChecked(true);
        window.edit(SettingsKey::password_Text)->setText(QStringLiteral("pa=ss \"x\""));
        return QDialog::Rejected;  // closed with the title bar's button: there is no Cancel
    });
    settings->showSettings();
    // Values are written when the window closes, even though it was rejected.
    EXPECT_EQ(stored(SettingsKey::TrayIcon_Checked), QStringLiteral("TRUE")) << "rewritten unchanged, in capitals";
    EXPECT_EQ(stored(SettingsKey::UseProxy_Checked), QStringLiteral("TRUE"));
    // A password holding '=' and quotes is stored exactly as typed.
    EXPECT_EQ(stored(SettingsKey::password_Text), QStringLiteral("pa=ss \"x\""));
    EXPECT_EQ(stored(SettingsKey::BeepOnAlert_Checked), QStringLiteral("FALSE"));

    // Shown again: the list back on Main, the controls as left.
    prompter.dialogs.push_back([&](QDialog&) {
        EXPECT_EQ(window.currentPanel(), 0);
        EXPECT_TRUE(window.checkBox(SettingsKey::UseProxy_Checked)->isChecked());
        return QDialog::Rejected;
    });
    settings->showSettings();
}

TEST_F(ProgramSettingsTest, TheSkinsPanelListsRemovesAndAppliesSkins)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Skins")));
    writeFile(QStringLiteral("Skins/Ocean.blue.v2.acz"),
              "QWidget { background: #0a3d62; }\nQCheckBox { padding-right: 600px; }\n");
    writeFile(QStringLiteral("Skins/Plain.acz"), "QWidget { color: black; }\n");
    config::SettingsWindow& window = make().settingsWindow();
    const QString ocean = folder.file(QStringLiteral("Skins/Ocean.blue.v2.acz"));
    // Each row is "name|path". The name is the file name up to its first dot, so
    // "Ocean.blue.v2.acz" is listed as "Ocean".
    ASSERT_EQ(window.skinRows(),
              (QStringList{QStringLiteral("Ocean|") + ocean,
                           QStringLiteral("Plain|") + folder.file(QStringLiteral("Skins/Plain.acz"))}));

    // Row -1 selects nothing, so applying and removing must both do nothing.
    window.selectSkinRow(-1);
    window.applySkin();
    window.removeSkin();
    EXPECT_EQ(window.skinRows().size(), 2) << "no row selected: nothing";
    EXPECT_TRUE(qApp->styleSheet().isEmpty());

    window.selectSkinRow(0);
    window.applySkin();
    EXPECT_EQ(settings->skin().name(), QStringLiteral("Ocean"));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#0a3d62")));
    // Applying a skin also stores its name in the registry.
    EXPECT_EQ(stored(SettingsKey::SkinM_SkinName), QStringLiteral("Ocean")) << "the enforcer's lock window reads it";
    // A skin that needs more room than designed widens the window instead of clipping.
    window.show();
    for (const QString& name : {SettingsKey::ShowAlert_Checked, SettingsKey::BeepOnAlert_Checked}) {
        const QCheckBox* box = window.checkBox(name);
        // The widths are checked after show() so that layout has run; the Ocean sheet pads check
        // boxes 600px on the right.
        EXPECT_GE(box->width(), box->sizeHint().width()) << name.toStdString();
    }
    window.hide();

    window.selectSkinRow(1);
    // Removing a skin deletes its file from the Skins folder as well as its row.
    window.removeSkin();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Skins/Plain.acz"))));
    EXPECT_EQ(window.skinRows(), QStringList{QStringLiteral("Ocean|") + ocean});
}

TEST_F(ProgramSettingsTest, TheLanguageMenuListsPicksAndStoresTheLanguage)
{
    writeLanguage(QStringLiteral("Keldrin.en.lng"), "English", "Show icon in system tray");
    writeLanguage(QStringLiteral("Keldrin.de.lng"), "Deutsch", "Symbol im Infobereich zeigen");
    writeLanguage(QStringLiteral("Keldrin.ru.lng"), "Русский", "Показывать значок в трее");
    // Only files named Keldrin.* are listed, and Nameless.fr.lng has no header or languagename, so
    // neither this file nor the next one appears in the menu.
    writeLanguage(QStringLiteral("Other.de.lng"), "Zweites Deutsch", "x");
    writeFile(QStringLiteral("Language/Nameless.fr.lng"), "[SetFrm]\nTrayIcon.Caption=Icône\n");
    // No "Language" value and a locale without a file: English.
    make(QStringLiteral("sw_KE.UTF-8"));
    EXPECT_EQ(settings->language().code(), QStringLiteral("en"));

    QMenu menu;
    settings->fillLanguageMenu(menu);
    // The signal is emitted by hand because the menu's items and check mark are filled when it is
    // about to show.
    emit menu.aboutToShow();
    QStringList items;
    for (const QAction* action : menu.actions())
        items << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_EQ(items, (QStringList{QStringLiteral("Deutsch"), QStringLiteral("English*"), QStringLiteral("Русский")}));

    config::SettingsWindow& settingsWindow = settings->settingsWindow();
    QCheckBox* tray = settingsWindow.checkBox(SettingsKey::TrayIcon_Checked);
    settingsWindow.show();
    // Picking Deutsch stores "de" and retranslates the open settings window at once, without
    // minimizing the main window.
    menu.actions().at(0)->trigger();
    EXPECT_EQ(stored(SettingsKey::Language), QStringLiteral("de"));
    EXPECT_EQ(tray->text(), QStringLiteral("Symbol im Infobereich zeigen")) << "every window follows at once";
    EXPECT_FALSE(window.isMinimized());

    // A file removed since the menu was filled: the texts stay, the empty code is stored.
    ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Language/Keldrin.ru.lng"))));
    // Picking a language whose file has been deleted stores an empty code and leaves the German
    // texts in place.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(stored(SettingsKey::Language), QString());
    EXPECT_EQ(tray->text(), QStringLiteral("Symbol im Infobereich zeigen"));
    settingsWindow.hide();

    // The next start reads the empty value and falls back to English.
    settings.reset();
    // Keldrin.de.lng still exists and the locale is German, yet the stored empty value still leads
    // to English; the first make() had no stored value at all.
    make(QStringLiteral("de_DE.UTF-8"));
    EXPECT_EQ(settings->language().code(), QStringLiteral("en"));
}

TEST_F(ProgramSettingsTest, ALanguageFileThatCannotBeReadIsReportedAfterTheStart)
{
    // The bad line comes before any section header. startUp() must raise exactly one warning,
    // naming the main window's object name and class.
    writeFile(QStringLiteral("Language/Keldrin.de.lng"), "[precision language file]\nlanguagename=Deutsch\nbroken\n");
    make(QStringLiteral("de_AT.UTF-8")).startUp();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(QStringLiteral("Deutsch (de): [MainForm (QMainWindow)]")))
        << prompter.messages[0].text.toStdString();
}

// Each of the shipped languages is tried with each shipped skin, copied from KELDRIN_DATA_DIR. On
// each of the three panels, every visible button must be at least as wide as its size hint.
// settings.reset() comes first so the new instance reads the language and skin just written.
TEST_F(ProgramSettingsTest, TheShippedLanguagesAndSkinsShowEveryTextOfTheSettingsWindowWhole)
{
    for (const char* code : {"de", "ru"}) {
        for (const char* skin : {"HighContrast", "Night"}) {
            SCOPED_TRACE(std::string(code) + " " + skin);
            const QString language = QStringLiteral("Language/Keldrin.%1.lng").arg(QString::fromLatin1(code));
            const QString sheet = QStringLiteral("Skins/%1.acz").arg(QString::fromLatin1(skin));
            QDir().mkpath(folder.file(QStringLiteral("Skins")));
            QFile::copy(QStringLiteral(KELDRIN_DATA_DIR "/") + language, folder.file(language));
            QFile::copy(QStringLiteral(KELDRIN_DATA_DIR "/skins/%1.acz").arg(QString::fromLatin1(skin)),
                        folder.file(sheet));
            registry.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::Language,
                                 QString::fromLatin1(code));
            registry.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::SkinM_SkinName,
                                 QString::fromLatin1(skin));
            settings.reset();
            config::SettingsWindow& window = make().settingsWindow();
            window.show();
            for (int panel = 0; panel < 3; ++panel) {
                window.showPanel(panel);
                for (const QAbstractButton* control : window.findChildren<QAbstractButton*>()) {
                    if (control->isVisible()) {
                        EXPECT_GE(control->width(), control->sizeHint().width()) << control->text().toStdString();
                    }
                }
            }
            window.hide();
        }
    }
}

// A call with no topic and the "::/" topic both open index.html; "::/" is dropped from a real
// topic. The home page and the support mail address open through the same shell.
TEST_F(ProgramSettingsTest, HelpAndWebPagesAreOpenedByTheDesktop)
{
    make();
    settings->openHelp();
    settings->openHelpTopic(QStringLiteral("::/DH_Profile_Editor.htm#PasswordSetup"));
    settings->openHelpTopic(QStringLiteral("::/"));
    settings->openHomePage();
    settings->mailSupport();
    const QString help = QUrl::fromLocalFile(folder.file(QStringLiteral("help"))).toString();
    EXPECT_EQ(shell.opened,
              (QStringList{help + QStringLiteral("/index.html"),
                           help + QStringLiteral("/DH_Profile_Editor.htm#PasswordSetup"),
                           help + QStringLiteral("/index.html"), QStringLiteral("https://example.org/"),
                           QStringLiteral("mailto:support@example.org?subject=Keldrin")}));
}

// The first dialog callback clears the memory label and the second expects it filled again, which
// shows that the values are refreshed at every showing.
TEST_F(ProgramSettingsTest, TheAboutBoxFillsItsValuesAtEveryShowing)
{
    make();
    config::AboutBox& about = settings->aboutBox();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    prompter.dialogs.push_back([&](QDialog&) {
        EXPECT_TRUE(about.memoryValue()->text().endsWith(QStringLiteral(" Mb")));
        EXPECT_FALSE(about.osValue()->text().isEmpty());
        about.memoryValue()->clear();
        return QDialog::Accepted;
    });
    prompter.dialogs.push_back([&](QDialog&) {
        EXPECT_TRUE(about.memoryValue()->text().endsWith(QStringLiteral(" Mb"))) << "filled again";
        return QDialog::Accepted;
    });
    // The prompter runs dialogs without showing them; the box fills itself when shown.
    about.show();
    settings->showAbout();
    about.hide();
    about.show();
    settings->showAbout();
    about.hide();
}

// SetUp points UpdatePage at the local HTTPS server and fails at once if that server could not
// listen.
class UpdateWindowsTest : public ProgramSettingsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening()) << server.error().toStdString();
        folder.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                                               "\"UpdatePage\"=\"%1\"\n")
                                    .arg(server.url(QStringLiteral("/update.txt")).toString()));
    }
    // Serves an update description with the given version and the SHA-256 of `digest`, plus `file`
    // as the package. Passing a `file` that differs from `digest` produces a mismatch.
    void serveVersion(const QByteArray& version, const QByteArray& file, const QByteArray& digest)
    {
        server.serve(QStringLiteral("/update.txt"),
                     {"Version=" + version + "\nDownload=/keldrin.deb\nClientSideName=keldrin.deb\nSha256="
                      + QCryptographicHash::hash(digest, QCryptographicHash::Sha256).toHex() + "\n"});
        server.serve(QStringLiteral("/keldrin.deb"), {file});
    }
    // Starts a check and waits for the check's `signal` (the parent has been told by then).
    template <typename Signal>
    bool checkUntil(Signal signal)
    {
        QSignalSpy spy(&settings->updateCheck(), signal);
        settings->checkForUpdates();
        return spy.wait(10000);
    }
};

TEST_F(UpdateWindowsTest, NoUpdateAndDeclinedEndQuietly)
{
    // Serving 1.2 yields no update found, while 1.3 later yields an offer.
    serveVersion("1.2", "x", "x");
    make();
    ASSERT_TRUE(checkUntil(&config::UpdateCheck::noUpdateFound));
    EXPECT_EQ(prompter.messages.back().title, QStringLiteral("Updates check"));
    EXPECT_EQ(prompter.messages.back().text, QStringLiteral("No updates found"));

    serveVersion("1.3", "x", "x");
    prompter.answers.push_back(QMessageBox::No);
    ASSERT_TRUE(checkUntil(&config::UpdateCheck::updateAvailable));
    EXPECT_EQ(prompter.messages.back().text,
              QStringLiteral("Updates available. New version: 1.3 Do you want to download it now?"));
    EXPECT_FALSE(settings->downloadWindow().isVisible());
    // Both checks request only update.txt; declining the offer downloads nothing.
    EXPECT_EQ(server.requests(), (QList<QString>{QStringLiteral("/update.txt"), QStringLiteral("/update.txt")}));
}

// With CheckUpdates_Checked set to "TRUE", startUp() runs a check. Finding nothing is silent,
// while a newer version asks exactly one question.
TEST_F(UpdateWindowsTest, TheCheckAtStartSpeaksOnlyOfANewerVersion)
{
    registry.writeString(SettingsKey::kRoot, SettingsKey::kKeyPath, SettingsKey::CheckUpdates_Checked,
                         QStringLiteral("TRUE"));
    serveVersion("1.2", "x", "x");
    QSignalSpy none(&make().updateCheck(), &config::UpdateCheck::noUpdateFound);
    settings->startUp();
    ASSERT_TRUE(none.wait(10000));
    EXPECT_TRUE(prompter.messages.empty());

    serveVersion("1.3", "x", "x");
    prompter.answers.push_back(QMessageBox::No);
    settings.reset();
    QSignalSpy available(&make().updateCheck(), &config::UpdateCheck::updateAvailable);
    settings->startUp();
    ASSERT_TRUE(available.wait(10000));
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(UpdateWindowsTest, AcceptedTheCheckedPackageIsHandedToTheInstallerAndTheProgramEnds)
{
    // A 300 KiB package is large enough that downloadProgress is expected to fire at least once.
    const QByteArray package(300 * 1024, 'k');
    serveVersion("1.3", package, package);
    make();
    QSignalSpy end(settings.get(), &ProgramSettings::programEndRequested);
    QSignalSpy progress(&settings->updateCheck(), &config::UpdateCheck::downloadProgress);
    prompter.answers.push_back(QMessageBox::Yes);
    settings->checkForUpdates();
    settings->checkForUpdates();  // while one runs: ignored
    ASSERT_TRUE(end.wait(10000));
    // The second check was ignored, so only one question was asked. Accepting it downloads into
    // Updates/, checks the digest, hands the package to the shell and then asks for the program to
    // end.
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(shell.opened, QStringList{folder.file(QStringLiteral("Updates/keldrin.deb"))});
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(settings->downloadWindow().gauge()->value(), 100);
    EXPECT_FALSE(settings->downloadWindow().isVisible());
}

TEST_F(UpdateWindowsTest, AWrongDigestIsReportedAndNothingIsRun)
{
    serveVersion("1.3", "the tampered package", "the package");
    make();
    prompter.answers.push_back(QMessageBox::Yes);
    ASSERT_TRUE(checkUntil(&config::UpdateCheck::failed));
    // Two messages: the offer that was accepted, then the warning. After a mismatch the package is
    // neither opened nor left on disk.
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages.back().icon, QMessageBox::Warning);
    EXPECT_EQ(prompter.messages.back().text, config::UpdateCheck::failureText(config::UpdateCheck::Failure::DigestMismatch));
    EXPECT_TRUE(shell.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Updates/keldrin.deb"))));
}

}  // namespace
}  // namespace keldrin::test

// The enforcer's windows and block page follow the language chosen in zrnkd.

#include "enforcer/windows/EnforcerLanguage.h"
#include "shared/webfilter/BlockedPage.h"
#include "tests/enforcer/windows/WindowFixture.h"
#include "tests/support/ShippedLanguages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace keldrin::test {
namespace {

const QByteArray kGerman = R"([precision language file]
languagename=Deutsch
[Messages]
Please wait: =Bitte warten: 
Compulsory break=Pflichtpause
[kdnwatch.Form3]
sSpeedButton1.Caption=Neu starten
sSpeedButton2.Caption=Benutzer wechseln
[kdnwatch.BreakAlert]
HeaderText.Caption=Keldrin - Achtung!
[kdnwatch.PasswordDlg]
AutoStart.Items.0=5 Min.
[kdnwatch.BlockPage]
BlockPage.Text=Der Zugriff auf <B>%s</B> ist für dich gesperrt.
)";

class EnforcerLanguageTest : public WindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Language")));
        QFile file(dir.file(QStringLiteral("Language/Keldrin.de.lng")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kGerman);
    }
    void chooseLanguage(const QString& code)
    {
        writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"Language\"=\"%1\"").arg(code));
    }
};

TEST_F(EnforcerLanguageTest, TheWindowsAndTheBlockPageFollowTheLanguageChosenInZrnkd)
{
    chooseLanguage(QStringLiteral("fr"));  // no such file, and no English one: the designed texts
    start();
    enforcer::EnforcerLanguage language(registry, dir.folder(), QStringLiteral("C"));
    EXPECT_TRUE(language.language().code().isEmpty());
    EXPECT_EQ(lockWindow().restartButton()->text(), QStringLiteral("Restart"));

    // Picked in zrnkd while the enforcer runs: seen at the next look.
    chooseLanguage(QStringLiteral("de"));
    EXPECT_TRUE(language.lookTimer().isActive());
    language.look();
    EXPECT_EQ(language.language().code(), QStringLiteral("de"));
    EXPECT_EQ(lockWindow().restartButton()->text(), QStringLiteral("Neu starten"));
    EXPECT_EQ(lockWindow().shutdownButton()->text(), QStringLiteral("Shutdown")) << "not translated: as designed";
    EXPECT_EQ(window->breakAlert().headerLabel()->text(), QStringLiteral("Keldrin - Achtung!"));
    endActions().PerformEndAction(enforcer::EndActions::kShowLockWindow, {enforcer::EndActions::kBreakReason, 15 * 60});
    EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Pflichtpause\nBitte warten: 00:15:00"));
    lockWindow().hideAfterBreak();
    // In ASCII whatever character set the browser assumes; the host escaped.
    EXPECT_TRUE(BlockedPage(QStringLiteral("<shop>.test"))
                    .endsWith("Der Zugriff auf <B>&lt;shop&gt;.test</B> ist f&#252;r dich gesperrt.\r\n</BODY></HTML>\r\n"));

    // A window shown later is translated at its showing.
    window->pauseDialog().show();
    EXPECT_EQ(window->pauseDialog().pauseLengthBox()->itemText(0), QStringLiteral("5 Min."));
    window->pauseDialog().hide();

    // Back to no language: the designed texts and the page as it always was.
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("Language/Keldrin.de.lng"))));
    language.look();
    EXPECT_EQ(lockWindow().restartButton()->text(), QStringLiteral("Restart"));
    EXPECT_EQ(window->breakAlert().headerLabel()->text(), QStringLiteral("Keldrin - Alert!"));
    EXPECT_TRUE(BlockedPage(QStringLiteral("shop.test"))
                    .contains("Content-Type: text/html\r\n\r\n<HTML><HEAD><TITLE>Blocked</TITLE>"));
}

TEST_F(EnforcerLanguageTest, EveryShippedLanguageTranslatesEveryWindow)
{
    start();
    expectTranslatedEverywhere(&lockWindow(), QStringLiteral("kdnwatch.Form3"));
    expectTranslatedEverywhere(&window->breakAlert(), QStringLiteral("kdnwatch.BreakAlert"));
    window->pauseDialog().show();  // its controls are made at the first showing
    expectTranslatedEverywhere(&window->pauseDialog(), QStringLiteral("kdnwatch.PasswordDlg"));
    window->pauseDialog().hide();
    if (window->trayMenu())  // only where the desktop has a tray
        expectTranslatedEverywhere(window->trayMenu(), QStringLiteral("kdnwatch.TrayMenu"));
    for (const QString& path : shippedLanguageFiles()) {
        const std::optional<LanguageFile> file = LanguageFile::read(path);
        ASSERT_TRUE(file);
        for (const char* key : {"BlockPage.Heading", "BlockPage.Text"})
            EXPECT_TRUE(file->text(QStringLiteral("kdnwatch.BlockPage"), QString::fromLatin1(key))) << key;
    }
}

}  // namespace
}  // namespace keldrin::test

// The enforcer's windows wired to the core and the time control as the program
// wires them: the hidden main window, the pause dialog, the lock window's
// buttons, the break warning.

#include "shared/LogDatabaseFormat.h"
#include "tests/enforcer/windows/WindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace keldrin::test {
namespace {

using enforcer::BreakAlert;
using EnforcerWindowTest = WindowFixture;

// With no settings asking for more, the start leaves the main window hidden and without a tray
// icon, while the core is already enforcing.
TEST_F(EnforcerWindowTest, StartsHiddenWithoutTrayIconUnlessTheSettingsAskForIt)
{
    start();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("KDN_SERV"));
    EXPECT_FALSE(window->hasTrayIcon());
    EXPECT_EQ(serv->state(), State::Enforcing);
}

TEST_F(EnforcerWindowTest, TrayTooltipTellsTheTimeLeftBelowItsHint)
{
    // start takes the fake clock's time and the settings; a two-hour total limit checked at a
    // quarter past midnight leaves the full 02:00:00 in the tooltip.
    start(QStringLiteral("00:15:00"), QStringLiteral("EnableTotalTime=-1, TotalTime='02:00'"));
    control->checkLimits();
    EXPECT_EQ(window->trayToolTip(), QStringLiteral("Keldrin is runing\nTime left today: 02:00:00"));
    // 300000 ms is a five-minute pause; while it runs the tooltip drops the time-left line and
    // keeps only its hint.
    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret")));
    EXPECT_EQ(window->trayToolTip(), QStringLiteral("Keldrin is runing"));
}

TEST_F(EnforcerWindowTest, ClosingTheMainWindowRunsTheExitOnceAndLetsTheLockWindowClose)
{
    start();
    endActions().PerformEndAction(enforcer::EndActions::kShowLockWindow);
    ASSERT_TRUE(lockWindow().isVisible());
    EXPECT_FALSE(lockWindow().close()) << "the user cannot close it";

    // The second close must not run the exit again, so exactly one program-terminated event with
    // the close action is logged.
    window->close();
    window->close();
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), 1);
    EXPECT_TRUE(lockWindow().close()) << "quitting the application closes every window";
}

TEST_F(EnforcerWindowTest, PauseDialogChoiceGivesThePauseLength)
{
    start();
    enforcer::PauseDialog& dialog = window->pauseDialog();
    // The seven choices map to 5, 10, 20, 30, 40, 50 and 60 minutes in milliseconds; index 2 is
    // 1200000 ms, which matches its text "20 min".
    const int expected[] = {300000, 600000, 1200000, 1800000, 2400000, 3000000, 3600000};
    ASSERT_EQ(dialog.pauseLengthBox()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        dialog.pauseLengthBox()->setCurrentIndex(i);
        EXPECT_EQ(dialog.chosenPauseMs(), expected[i]);
    }
    EXPECT_EQ(dialog.pauseLengthBox()->itemText(2), QStringLiteral("20 min"));
}

TEST_F(EnforcerWindowTest, PauseDialogMakesItsControlsOnlyWhenShown)
{
    start();
    enforcer::PauseDialog& dialog = window->pauseDialog();
    // Asking for the password must not create controls either, so a hidden dialog can be reset at
    // any time without paying for the font database.
    EXPECT_EQ(dialog.findChild<QLineEdit*>(), nullptr) << "a start-up must not load the font database";
    dialog.clearPassword();
    EXPECT_EQ(dialog.findChild<QLineEdit*>(), nullptr);

    // The first showing creates the password edit and the choice box under the object names the
    // translations and lookups use.
    dialog.show();
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("Password"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password, dialog.passwordEdit());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_NE(dialog.findChild<QComboBox*>(QStringLiteral("AutoStart")), nullptr);
    dialog.hide();
}

TEST_F(EnforcerWindowTest, AfterAWrongPasswordThePauseDialogWaitsBeforeOk)
{
    start();
    enforcer::PauseDialog& dialog = window->pauseDialog();
    // With no wrong password yet, refreshWait leaves OK enabled and the wait notice hidden.
    dialog.refreshWait();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.waitLabel()->isHidden());

    ASSERT_FALSE(serv->StartPause(300000, QStringLiteral("guess")));
    // Only the first guess counts, so the wait is still one second, not longer.
    ASSERT_FALSE(serv->StartPause(300000, QStringLiteral("guess")));  // during the wait: not even counted
    dialog.refreshWait();
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.waitLabel()->isHidden());
    EXPECT_EQ(dialog.waitLabel()->text(), QStringLiteral("Wrong password. Try again in 1 s."));

    // The fake clock moves on by one second; refreshWait then sees the wait over and re-enables
    // OK.
    clock.advanceSeconds(1);
    dialog.refreshWait();
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.waitLabel()->isHidden());
}

TEST_F(EnforcerWindowTest, LockWindowButtonsRequestRestartShutdownAndLock)
{
    start();
    endActions().PerformEndAction(enforcer::EndActions::kShowLockWindow);
    ASSERT_TRUE(lockWindow().isVisible());
    // Each button sends its request to the session in click order, and a button press hides the
    // lock window.
    lockWindow().restartButton()->click();
    lockWindow().shutdownButton()->click();
    lockWindow().changeUserButton()->click();
    EXPECT_EQ(session.requests,
              (QStringList{QStringLiteral("reboot"), QStringLiteral("powerOff"), QStringLiteral("lock")}));
    EXPECT_FALSE(lockWindow().isVisible());
}

TEST_F(EnforcerWindowTest, AnotherUsersInstanceCarriesOutNothingAlsoFromTheButtons)
{
    start();
    // With another account as the last one logged on, this instance is not the active one, so end
    // actions 1 to 6 carry out nothing and the lock window stays hidden.
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    for (int code = 1; code <= 6; ++code)
        endActions().PerformEndAction(code);
    EXPECT_FALSE(lockWindow().isVisible());

    lockWindow().show();  // shown while this account was still the active one
    lockWindow().restartButton()->click();
    lockWindow().shutdownButton()->click();
    lockWindow().changeUserButton()->click();
    EXPECT_TRUE(session.requests.isEmpty());
}

TEST(BreakAlertTest, ShowsTheWarningThenFadesOutAndHides)
{
    // Made without the fixture: the warning's designed texts, fonts, icon and its frameless tool
    // window 100 pixels high.
    BreakAlert alert;
    EXPECT_EQ(alert.headerLabel()->text(), QStringLiteral("Keldrin - Alert!"));
    EXPECT_EQ(alert.messageLabel()->text(),
              QStringLiteral(
                  "You computer will be blocked with 1 minute by Keldrin! Please save all documents  and open files!"));
    EXPECT_EQ(alert.headerLabel()->font().pixelSize(), 13);
    EXPECT_TRUE(alert.headerLabel()->font().bold() && alert.headerLabel()->font().underline());
    EXPECT_EQ(alert.messageLabel()->font().pixelSize(), 12);
    EXPECT_TRUE(alert.messageLabel()->font().bold() && alert.messageLabel()->font().italic());
    EXPECT_FALSE(alert.iconLabel()->pixmap().isNull());
    EXPECT_EQ(alert.height(), 100);
    EXPECT_TRUE(alert.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(alert.windowType(), Qt::Tool);

    alert.showAlert();
    EXPECT_TRUE(alert.isVisible());
    EXPECT_TRUE(alert.displayTimer().isActive());
    // The warning stays at full opacity for 8 s before the fade begins.
    EXPECT_EQ(alert.displayTimer().interval(), 8000);

    alert.startFade();
    EXPECT_TRUE(alert.fadeTimer().isActive());
    EXPECT_EQ(alert.fadeTimer().interval(), 100);
    // One step short of kFadeSteps leaves the window visible but almost transparent; the last step
    // hides it.
    for (int step = 1; step < BreakAlert::kFadeSteps; ++step)
        alert.fadeStep();
    EXPECT_TRUE(alert.isVisible());
    EXPECT_LT(alert.windowOpacity(), 0.2);

    alert.fadeStep();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_FALSE(alert.fadeTimer().isActive());
    // Hiding stops the fade timer and puts the opacity back to 1.0.
    EXPECT_DOUBLE_EQ(alert.windowOpacity(), 1.0);

    alert.showAlert();  // the next break's warning shows at full opacity again
    EXPECT_TRUE(alert.isVisible());
}

}  // namespace
}  // namespace keldrin::test

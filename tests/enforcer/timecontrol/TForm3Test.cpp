/*
 * Checks the break lock window built by LockFixture. Each test calls start(), optionally with the
 * break length as hh:mm:ss text, then drives ShowLock() and calls the handlers Timer1Timer,
 * Timer2Timer and HideWindowTimer itself. The assertions read the window's widgets, its three
 * timers, the AllowClose flag and LockCountdown, the fake session's requests, and a skin file
 * written into the fixture's folder. ShowLock() is the step that starts the countdown and timers
 * and gives the buttons their icons.
 */
#include "tests/enforcer/timecontrol/LockTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace keldrin::test {
namespace {

using LockWindow = LockFixture;

// A window made by start() without ShowLock() stays hidden, shows its default texts and a zero
// countdown, and places the buttons Change user, Restart and Shutdown from left to right. It is
// frameless and stays on top, and its buttons have no icons yet.
TEST_F(LockWindow, IsMadeHiddenWithItsDesignedTexts)
{
    start();
    EXPECT_FALSE(lockWindow->isVisible());
    EXPECT_EQ(lockWindow->sLabel1->text(), QStringLiteral("Computer is locked by Keldrin"));
    EXPECT_EQ(lockWindow->TimeL->text(), QStringLiteral("Please wait: 00:00:00"));
    EXPECT_EQ(lockWindow->sSpeedButton2->text(), QStringLiteral("Change user"));
    EXPECT_EQ(lockWindow->sSpeedButton1->text(), QStringLiteral("Restart"));
    EXPECT_EQ(lockWindow->sSpeedButton3->text(), QStringLiteral("Shutdown"));
    EXPECT_LT(lockWindow->sSpeedButton2->x(), lockWindow->sSpeedButton1->x());
    EXPECT_LT(lockWindow->sSpeedButton1->x(), lockWindow->sSpeedButton3->x());
    EXPECT_TRUE(lockWindow->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(lockWindow->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(lockWindow->sSpeedButton1->icon().isNull()) << "pictures are drawn at the first showing";
}

TEST_F(LockWindow, ShowingCountsDownTheBreakAndHidesAfterIt)
{
    start(QStringLiteral("00:15:00"));
    lockWindow->ShowLock();
    ASSERT_TRUE(lockWindow->isVisible());
    EXPECT_FALSE(lockWindow->AllowClose);
    EXPECT_EQ(lockWindow->sLabel1->text(), QStringLiteral("Time for a break"));
    for (const QToolButton* button : {lockWindow->sSpeedButton1, lockWindow->sSpeedButton2, lockWindow->sSpeedButton3})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
    EXPECT_TRUE(lockWindow->HideWindow.isActive());
    // A break of 00:15:00 gives HideWindow an interval of 15 × 60 × 1000 = 900000 ms.
    EXPECT_EQ(lockWindow->HideWindow.interval(), 900000);
    EXPECT_TRUE(lockWindow->Timer1.isActive());
    EXPECT_TRUE(lockWindow->Timer2.isActive());

    // Timer2Timer shows the countdown before it lowers it: the first call prints the full
    // 00:15:00, and the second prints 00:14:59.
    lockWindow->Timer2Timer();
    EXPECT_EQ(lockWindow->TimeL->text(), QStringLiteral("Please wait: 00:15:00"));
    lockWindow->Timer2Timer();
    EXPECT_EQ(lockWindow->TimeL->text(), QStringLiteral("Please wait: 00:14:59"));

    lockWindow->Timer1Timer();
    const QFrame* panel = lockWindow->sFrameBar1;
    // Timer1Timer centres sFrameBar1 in the window, with both halves rounded down by integer
    // division.
    EXPECT_EQ(panel->x(), lockWindow->width() / 2 - panel->width() / 2);
    EXPECT_EQ(panel->y(), lockWindow->height() / 2 - panel->height() / 2);

    // HideWindowTimer ends the break: it hides the window, sets AllowClose and stops all three
    // timers.
    lockWindow->HideWindowTimer();
    EXPECT_FALSE(lockWindow->isVisible());
    EXPECT_TRUE(lockWindow->AllowClose);
    EXPECT_FALSE(lockWindow->HideWindow.isActive());
    EXPECT_FALSE(lockWindow->Timer1.isActive());
    EXPECT_FALSE(lockWindow->Timer2.isActive());
}

TEST_F(LockWindow, ShowingAVisibleWindowChangesNothing)
{
    start();
    lockWindow->ShowLock();
    lockWindow->Timer2Timer();
    lockWindow->ShowLock();
    // After one Timer2Timer call LockCountdown is 899, so the second ShowLock on a visible window
    // did not restart it from 900.
    EXPECT_EQ(lockWindow->LockCountdown, 899);
}

TEST_F(LockWindow, RefusesClosingAndMinimising)
{
    start();
    lockWindow->ShowLock();
    EXPECT_FALSE(lockWindow->close());
    EXPECT_TRUE(lockWindow->isVisible());
    // showMinimized() leaves the window unminimised and visible, and Timer1 keeps running.
    lockWindow->showMinimized();
    EXPECT_FALSE(lockWindow->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(lockWindow->isVisible());
    EXPECT_TRUE(lockWindow->Timer1.isActive());
}

TEST_F(LockWindow, ChangeUserHidesItAndASecondBreakRefusesClosingAgain)
{
    start();
    lockWindow->ShowLock();
    // Clicking Change user hides the window, sends one "lock" request to the session and stops
    // Timer1.
    lockWindow->sSpeedButton2->click();
    EXPECT_FALSE(lockWindow->isVisible());
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_FALSE(lockWindow->Timer1.isActive());

    // End action 6 brings the window back with AllowClose cleared again, so closing is still
    // refused on a second break after a hide.
    endActions->PerformEndAction(6);
    ASSERT_TRUE(lockWindow->isVisible());
    EXPECT_FALSE(lockWindow->AllowClose);
    EXPECT_FALSE(lockWindow->close());
    EXPECT_TRUE(lockWindow->isVisible());
    EXPECT_EQ(lockWindow->LockCountdown, 900);  // the countdown starts again from the full length
}

TEST_F(LockWindow, ZeroBreakLengthNeverHidesAndCountsBelowZero)
{
    start(QStringLiteral("00:00:00"));
    lockWindow->ShowLock();
    // With a zero length, HideWindow gets interval 0 and stays stopped. Only the countdown runs,
    // and it goes negative: its seconds field shows -1 after the second tick.
    EXPECT_EQ(lockWindow->HideWindow.interval(), 0);
    EXPECT_FALSE(lockWindow->HideWindow.isActive());
    lockWindow->Timer2Timer();
    EXPECT_EQ(lockWindow->TimeL->text(), QStringLiteral("Please wait: 00:00:00"));
    lockWindow->Timer2Timer();
    EXPECT_EQ(lockWindow->TimeL->text(), QStringLiteral("Please wait: 00:00:-1"));
    EXPECT_TRUE(lockWindow->isVisible());
}

TEST_F(LockWindow, AppliesTheSkinStyleSheetOfTheSettingsKey)
{
    start();
    // The skin file lives in the Skins folder of the fixture's directory and is named after the
    // SkinM_SkinName value plus .qss.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Skins")));
    QFile sheet(dir.file(QStringLiteral("Skins/Night.qss")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("QFrame#sFrameBar1 { background: #203040; }");
    sheet.close();

    writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"SkinM_SkinName\"=\"Night\""));
    lockWindow->ShowLock();
    EXPECT_EQ(lockWindow->styleSheet(), QStringLiteral("QFrame#sFrameBar1 { background: #203040; }"));

    // A name with no file and a name that climbs out of the Skins folder both leave ApplySkin()
    // returning an empty text and the window's style sheet empty.
    for (const QString& name : {QStringLiteral("Missing"), QStringLiteral("../Skins/Night")}) {
        writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"SkinM_SkinName\"=\"%1\"").arg(name));
        EXPECT_TRUE(lockWindow->ApplySkin().isEmpty()) << name.toStdString();
        EXPECT_TRUE(lockWindow->styleSheet().isEmpty()) << name.toStdString();
    }
}

}  // namespace
}  // namespace keldrin::test

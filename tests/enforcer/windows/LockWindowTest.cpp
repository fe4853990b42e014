/*
 * Checks the lock window as the end actions show it. A break of 900 seconds is shown with
 * kShowLockWindow; showing starts a hide timer for the break, a keep-on-top timer and a one-second
 * countdown, and hideAfterBreak stops all three and lets the window close again. The window
 * refuses closing and minimising while shown, and a reason without seconds keeps it up until its
 * stop source no longer holds. Skins are read from the program folder's Skins folder by the name
 * stored in the settings.
 */
#include "tests/enforcer/windows/WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace keldrin::test {
namespace {

class LockWindowTest : public WindowFixture {
protected:
    // The lock window of a break with a quarter of an hour left.
    void showLock() { endActions().PerformEndAction(enforcer::EndActions::kShowLockWindow, kBreak); }

    // 900 seconds, so the hide timer's interval is 900000 ms and the countdown label starts at
    // 00:15:00.
    const enforcer::StopReason kBreak{QStringLiteral("Compulsory break"), 900};
};

TEST_F(LockWindowTest, IsMadeHiddenWithItsDesignedTexts)
{
    start();
    EXPECT_FALSE(lockWindow().isVisible());
    EXPECT_EQ(lockWindow().messageLabel()->text(), QStringLiteral("Computer is locked by Keldrin"));
    EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Please wait: 00:00:00"));
    EXPECT_EQ(lockWindow().changeUserButton()->text(), QStringLiteral("Change user"));
    EXPECT_EQ(lockWindow().restartButton()->text(), QStringLiteral("Restart"));
    EXPECT_EQ(lockWindow().shutdownButton()->text(), QStringLiteral("Shutdown"));
    // Left to right the buttons read change user, restart, shutdown.
    EXPECT_LT(lockWindow().changeUserButton()->x(), lockWindow().restartButton()->x());
    EXPECT_LT(lockWindow().restartButton()->x(), lockWindow().shutdownButton()->x());
    EXPECT_TRUE(lockWindow().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(lockWindow().windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(lockWindow().restartButton()->icon().isNull()) << "pictures are drawn at the first showing";
}

TEST_F(LockWindowTest, ShowingCountsDownTheBreakAndHidesAfterIt)
{
    start(QStringLiteral("00:15:00"));
    showLock();
    ASSERT_TRUE(lockWindow().isVisible());
    EXPECT_FALSE(lockWindow().closeAllowed());
    EXPECT_EQ(lockWindow().messageLabel()->text(), QStringLiteral("Time for a break"));
    for (const QToolButton* button :
         {lockWindow().restartButton(), lockWindow().changeUserButton(), lockWindow().shutdownButton()})
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
    EXPECT_TRUE(lockWindow().hideTimer().isActive());
    EXPECT_EQ(lockWindow().hideTimer().interval(), 900000);
    EXPECT_TRUE(lockWindow().keepOnTopTimer().isActive());
    EXPECT_TRUE(lockWindow().countdownTimer().isActive());

    EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Compulsory break\nPlease wait: 00:15:00"));
    // Each countDown takes one second off: 900 becomes 899, shown as 00:14:59 under the reason.
    lockWindow().countDown();
    EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Compulsory break\nPlease wait: 00:14:59"));

    // keepInFront centres the panel on the window with integer halves of both sizes.
    lockWindow().keepInFront();
    const QFrame* panel = lockWindow().panel();
    EXPECT_EQ(panel->x(), lockWindow().width() / 2 - panel->width() / 2);
    EXPECT_EQ(panel->y(), lockWindow().height() / 2 - panel->height() / 2);

    // Hiding after the break stops the hide, keep-on-top and countdown timers and allows closing
    // again.
    lockWindow().hideAfterBreak();
    EXPECT_FALSE(lockWindow().isVisible());
    EXPECT_TRUE(lockWindow().closeAllowed());
    EXPECT_FALSE(lockWindow().hideTimer().isActive());
    EXPECT_FALSE(lockWindow().keepOnTopTimer().isActive());
    EXPECT_FALSE(lockWindow().countdownTimer().isActive());
}

TEST_F(LockWindowTest, ShowingAVisibleWindowChangesNothing)
{
    start();
    showLock();
    lockWindow().countDown();
    // Showing it again while visible must not restart the countdown from 900.
    showLock();
    EXPECT_EQ(lockWindow().countdown(), 898);
}

TEST_F(LockWindowTest, RefusesClosingAndMinimising)
{
    start();
    showLock();
    EXPECT_FALSE(lockWindow().close());
    EXPECT_TRUE(lockWindow().isVisible());
    // A minimise request is undone at once and the keep-on-top timer keeps running.
    lockWindow().showMinimized();
    EXPECT_FALSE(lockWindow().windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(lockWindow().isVisible());
    EXPECT_TRUE(lockWindow().keepOnTopTimer().isActive());
}

TEST_F(LockWindowTest, ChangeUserHidesItAndASecondBreakRefusesClosingAgain)
{
    start();
    showLock();
    // Change user hides the window, asks the session only to lock, and stops keeping it on top.
    lockWindow().changeUserButton()->click();
    EXPECT_FALSE(lockWindow().isVisible());
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    EXPECT_FALSE(lockWindow().keepOnTopTimer().isActive());

    showLock();
    ASSERT_TRUE(lockWindow().isVisible());
    EXPECT_FALSE(lockWindow().closeAllowed());
    EXPECT_FALSE(lockWindow().close());
    EXPECT_TRUE(lockWindow().isVisible());
    // the countdown starts again from what it is told
    EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Compulsory break\nPlease wait: 00:15:00"));
}

TEST_F(LockWindowTest, WhereNothingEndsTodayTheReasonShowsWithoutCountdownUntilTheStopIsOver)
{
    start();
    // With no seconds there is no hide timer and the label shows only the reason, without "Please
    // wait", however often countDown runs.
    endActions().PerformEndAction(enforcer::EndActions::kShowLockWindow,
                                  {QStringLiteral("Today's time is used up"), std::nullopt});
    // While the daily-total stop holds the window stays; once it no longer holds the window hides.
    endActions().setStopHolds(enforcer::StopSource::DailyTotal, true);
    EXPECT_FALSE(lockWindow().hideTimer().isActive());
    for (int second = 0; second < 2; ++second) {
        lockWindow().countDown();
        EXPECT_EQ(lockWindow().countdownLabel()->text(), QStringLiteral("Today's time is used up"));
    }
    EXPECT_TRUE(lockWindow().isVisible());
    endActions().setStopHolds(enforcer::StopSource::DailyTotal, false);  // the parent gave more time
    EXPECT_FALSE(lockWindow().isVisible());
}

TEST_F(LockWindowTest, AppliesTheSkinOfTheSettingsKeyFromItsOwnSkinsFolder)
{
    start();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Skins")));
    QFile sheet(dir.file(QStringLiteral("Skins/Night.dark.acz")));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    // The sheet names a picture relative to the skin file's own folder.
    sheet.write("QFrame#sFrameBar1 { background-image: url(Night/panel.png); }");
    sheet.close();

    // The name zrnkd stores: the skin file's name up to its first dot.
    writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"SkinM_SkinName\"=\"Night\""));
    showLock();
    // Applied, the url becomes the quoted absolute path inside the Skins folder.
    EXPECT_EQ(lockWindow().styleSheet(),
              QStringLiteral("QFrame#sFrameBar1 { background-image: url(\"%1\"); }")
                  .arg(QDir(dir.path()).absoluteFilePath(QStringLiteral("Skins/Night/panel.png"))));

    // An unknown name, a name leaving the Skins folder and an empty name each yield no skin, and
    // the window's style sheet is left empty.
    for (const QString& name : {QStringLiteral("Missing"), QStringLiteral("../Skins/Night"), QString()}) {
        writeSettings(QStringLiteral("KIDS"), QStringLiteral("\"SkinM_SkinName\"=\"%1\"").arg(name));
        EXPECT_TRUE(lockWindow().ApplySkin().isEmpty()) << name.toStdString();
        EXPECT_TRUE(lockWindow().styleSheet().isEmpty()) << name.toStdString();
    }
}

}  // namespace
}  // namespace keldrin::test

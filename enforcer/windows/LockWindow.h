#pragma once

#include "enforcer/core/Desktop.h"
#include "platform/ProgramFolder.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QToolButton;

namespace keldrin::x11 {
class FrontWindowKeeper;
}

namespace keldrin {
class Registry;
}

namespace keldrin::enforcer {

// The lock window of the enforcer: a frameless, full-screen, always-on-top window
// that shows the policy's message and why the account is held off, counts down
// until that ends (hh:mm:ss; no countdown where nothing ends today) and offers
// "Change user", "Restart" and "Shutdown". It is created hidden and lives as long
// as the program; showing it again restarts the countdown from what it is told.
//
// On X11, while it shows, it must hold against every other program of the
// desktop (they all run as the same account and need no rights to act on
// another's windows):
// - it bypasses the window manager (override-redirect): no manager, pager or
//   tool like wmctrl can move it to another desktop, out of the "above" layer,
//   minimise it, or hide it on a desktop switch: it is on every desktop;
// - a keeper on a connection of its own maps it again after an unmap and
//   raises it above any window that is mapped or restacked over it
//   (override-redirect windows too), on the server's events;
// - it holds the keyboard and pointer grabs, so no other client gets input,
//   even where its window is drawn, and no other client can grab them.
//
// The buttons do not act themselves: each allows closing and emits
// endActionRequested with its end action code, which the time control's end
// actions carry out behind the same gates as every other end action.
//
// Skins: the skin named by "SkinM_SkinName" of the settings key is a skin file
// of the folder "Skins" of the program folder (shared/skin/Skins.h: a style
// sheet "<name>[.more].acz" with its pictures), the same skins the
// configuration program shows; it is applied when the window is made and at
// every showing. No name or no such file gives the plain look (the last
// applied sheet is cleared, so a removed skin is not kept).
//
// Texts follow the interface language (shared/widgets/WindowLanguage.h): the
// buttons by their names; the countdown's prefix and the first message are
// messages of the language.
//
// Object names (skins address controls by them): the panel "sFrameBar1", the
// message "sLabel1", the buttons "sSpeedButton1" (Restart), "sSpeedButton2"
// (Change user), "sSpeedButton3" (Shutdown), the countdown "TimeL".
class LockWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kInitialCaption = QStringLiteral("Computer is locked by Keldrin");
    static inline const QString kCountdownPrefix = QStringLiteral("Please wait: ");
    static constexpr int kPanelWidth = 377;
    static constexpr int kPanelHeight = 237;
    static constexpr int kButtonWidth = 81;
    static constexpr int kButtonHeight = 73;

    // `registry` and `folder` give the skin; `registry` outlives the window.
    LockWindow(const Registry& registry, const ProgramFolder& folder, QWidget* parent = nullptr);
    ~LockWindow() override;

    // Shows the window (end action 6). Nothing happens when it is already
    // visible. Otherwise: applies the skin, refuses closing, shows the notice's
    // message, arms the hide timer with its seconds left (none, or zero, leaves
    // it stopped: the window then stays until hidden or a button is used), sets
    // the countdown to them and starts the countdown and keep-in-front timers.
    // The countdown label says the reason, and below it "Please wait: " and the
    // time left, or the reason alone without a countdown.
    // (There is no system screen-saver flag to raise on Linux; nothing is reported.)
    void showLock(const LockNotice& notice);
    // The program ends: closing is no longer refused.
    void permitClose() { allowClose_ = true; }

    // Applies the skin of the settings key (see above). Returns the style sheet
    // file applied, or the empty text when none was.
    QString ApplySkin();

    // Every 10 ms while locked: keep the window shown, in front and covering the
    // screen, panel centred, the input grabs held. On X11 an unmap or a cover by
    // another program (which the toolkit does not see) is undone here too.
    void keepInFront();
    // Every second while locked: the reason and "Please wait: " + the
    // countdown (hh:mm:ss), then count down (never below zero).
    void countDown();
    // Once after the break length: stop the timers, allow closing, hide.
    void hideAfterBreak();

    // The buttons' handlers (also reached by clicking them).
    void restartClicked();  // allow closing, then code 2
    void changeUserClicked();  // allow closing, close, then code 5
    void shutdownClicked();  // allow closing, then code 3

    bool closeAllowed() const { return allowClose_; }
    int countdown() const { return countdown_; }
    QFrame* panel() const { return panel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QLabel* countdownLabel() const { return countdownLabel_; }
    QToolButton* restartButton() const { return restartButton_; }
    QToolButton* changeUserButton() const { return changeUserButton_; }
    QToolButton* shutdownButton() const { return shutdownButton_; }
    const QTimer& keepOnTopTimer() const { return keepOnTopTimer_; }
    const QTimer& countdownTimer() const { return countdownTimer_; }
    const QTimer& hideTimer() const { return hideTimer_; }

signals:
    // A button asks for an end action (2 restart, 3 shut down, 5 lock).
    void endActionRequested(int code);

protected:
    // Closing (also Alt+F4) is refused unless allowed; an allowed close stops
    // the countdown and keep-in-front timers and hides the window (it is never
    // destroyed by closing).
    void closeEvent(QCloseEvent* event) override;
    // Minimising is undone at once.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The buttons' pictures are drawn at the first showing: painting pulls in
    // code and memory an enforcer that never locks does not need.
    void showEvent(QShowEvent* event) override;

private:
    void centrePanel();
    void restoreFromMinimised();
    void coverScreen();
    void startKeepingInFront();
    void stopKeepingInFront();
    // The keeper's repairs, when its connection has events and at every tick.
    void repairFront();
    void holdInput();
    void releaseInput();

    const Registry& registry_;
    ProgramFolder folder_;
    QFrame* panel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QToolButton* restartButton_ = nullptr;
    QToolButton* changeUserButton_ = nullptr;
    QToolButton* shutdownButton_ = nullptr;
    QLabel* countdownLabel_ = nullptr;
    QTimer keepOnTopTimer_;
    QTimer countdownTimer_;
    QTimer hideTimer_;
    bool allowClose_ = false;  // false while the window must not be closed
    int countdown_ = 0;  // whole seconds left
    QString reason_;  // why the account is held off
    bool counting_ = false;  // a countdown is shown
    bool canRaise_ = true;
    bool picturesDrawn_ = false;
    bool keyboardHeld_ = false;  // this window holds the keyboard grab
    bool pointerHeld_ = false;  // this window holds the pointer grab
    std::unique_ptr<x11::FrontWindowKeeper> frontKeeper_;  // X11 only
};

}  // namespace keldrin::enforcer

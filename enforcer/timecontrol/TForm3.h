#pragma once

#include "platform/ProgramFolder.h"

#include <QString>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QToolButton;

namespace keldrin {

class PolicyStore;
class Registry;

// The lock window of the enforcer: a frameless, maximised, always-on-top window
// that shows the policy's message, counts down the break length and offers
// "Change user", "Restart" and "Shutdown". It is created hidden and lives as long
// as the program; showing it again restarts the countdown from the full length.
//
// The buttons do not act themselves: each sets AllowClose and emits
// endActionRequested with its end action code, which EndActions carries out
// behind the same gates as every other end action.
//
// Skins: the skin named by "SkinM_SkinName" of the settings key is a Qt style
// sheet "Skins/<name>.qss" in the program folder; it is applied when the window is
// made and at every showing. No name or no such file leaves the window as it is
// (the last applied sheet is cleared, so a removed skin is not kept).
class TForm3 : public QWidget {
    Q_OBJECT

public:
    static inline const QString kInitialCaption = QStringLiteral("Computer is locked by Keldrin");
    static inline const QString kCountdownPrefix = QStringLiteral("Please wait: ");
    static constexpr int kPanelWidth = 377;
    static constexpr int kPanelHeight = 237;
    static constexpr int kButtonWidth = 81;
    static constexpr int kButtonHeight = 73;

    // `policy` gives CustMess and LongBreak at every showing; `registry` and
    // `folder` give the skin. All references outlive the window.
    TForm3(const PolicyStore& policy, const Registry& registry, const ProgramFolder& folder,
           QWidget* parent = nullptr);
    ~TForm3() override;

    // Shows the window for a break (end action 6). Nothing happens when it is
    // already visible. Otherwise: applies the skin, refuses closing, sets the
    // message from CustMess, arms HideWindow with the LongBreak length (a zero
    // length leaves it stopped: the window then stays until a button is used),
    // sets the countdown to that length and starts Timer2 and Timer1.
    // (There is no system screen-saver flag to raise on Linux; nothing is reported.)
    void ShowLock();

    // Applies the skin of the settings key (see above). Returns the style sheet
    // file applied, or the empty text when none was.
    QString ApplySkin();

    // Timer1, every 10 ms: keep the window shown and in front, panel centred.
    void Timer1Timer();
    // Timer2, every second: TimeL = "Please wait: " + the countdown, then count down.
    void Timer2Timer();
    // HideWindow, once after the break length: stop the timers, allow closing, hide.
    void HideWindowTimer();

    // The buttons' handlers (also reached by clicking them).
    void sSpeedButton1Click();  // "Restart": AllowClose, then code 2
    void sSpeedButton2Click();  // "Change user": AllowClose, close, then code 5
    void sSpeedButton3Click();  // "Shutdown": AllowClose, then code 3

    // Components, owned by the window.
    QFrame* sFrameBar1 = nullptr;
    QLabel* sLabel1 = nullptr;
    QToolButton* sSpeedButton1 = nullptr;
    QToolButton* sSpeedButton2 = nullptr;
    QToolButton* sSpeedButton3 = nullptr;
    QLabel* TimeL = nullptr;
    QTimer Timer1;
    QTimer Timer2;
    QTimer HideWindow;

    // False while the window must not be closed; set at every showing.
    bool AllowClose = false;
    // Whole seconds left; may run below zero when the break length is zero.
    int LockCountdown = 0;

signals:
    // A button asks for an end action (2 restart, 3 shut down, 5 lock).
    void endActionRequested(int code);

protected:
    // Closing (also Alt+F4) is refused unless AllowClose; an allowed close stops
    // Timer2 and Timer1 and hides the window (it is never destroyed by closing).
    void closeEvent(QCloseEvent* event) override;
    // Minimising is undone at once.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The buttons' pictures are drawn at the first showing: painting pulls in
    // code and memory an enforcer that never locks does not need.
    void showEvent(QShowEvent* event) override;

private:
    bool canRaise_ = true;
    bool picturesDrawn_ = false;
    void centrePanel();
    void restoreFromMinimised();

    const PolicyStore& policy_;
    const Registry& registry_;
    ProgramFolder folder_;
};

}  // namespace keldrin

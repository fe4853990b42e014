#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace keldrin::enforcer {

// The break warning: a small frameless tool window on top of the desktop with a
// header, a message and an icon, no buttons. showAlert() returns at once (it
// never blocks the thread); the window takes the focus, stays kDisplayMs, then
// fades out in kFadeStepMs steps and hides. Showing it again while it is up
// restarts the display time at full opacity.
class BreakAlert : public QWidget {
public:
    static inline const QString kHeader = QStringLiteral("Keldrin - Alert!");
    static inline const QString kMessage = QStringLiteral(
        "You computer will be blocked with 1 minute by Keldrin! Please save all documents  and open files!");
    static constexpr int kHeight = 100;
    static constexpr int kWidth = 380;
    static constexpr int kDisplayMs = 8000;
    static constexpr int kFadeStepMs = 100;
    static constexpr int kFadeSteps = 10;

    explicit BreakAlert(QWidget* parent = nullptr);

    // Shows the window at the bottom right of the primary screen's free area,
    // gives it the focus and starts the display time.
    void showAlert();

    // Once after kDisplayMs: starts the fade.
    void startFade();
    // Every kFadeStepMs while fading: lowers the opacity by one of kFadeSteps
    // steps; after the last step it stops, hides the window and restores full
    // opacity for the next showing.
    void fadeStep();

    QLabel* headerLabel() const { return headerLabel_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QLabel* iconLabel() const { return iconLabel_; }
    const QTimer& displayTimer() const { return displayTimer_; }
    const QTimer& fadeTimer() const { return fadeTimer_; }

private:
    void placeOnScreen();

    QLabel* headerLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QTimer displayTimer_;
    QTimer fadeTimer_;

    int fadeStepsLeft_ = 0;
};

}  // namespace keldrin::enforcer

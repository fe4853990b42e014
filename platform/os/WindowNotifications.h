#pragma once

#include <QObject>
#include <QString>

namespace keldrin {

// The window notifications of the hook library: the window message AppNotify
// (1882) for every top-level window that appears on the user's display
// (LParam 1) or goes away (LParam 2), and for every override-redirect window
// that is shown (LParam 3: no window manager handles it, so it is no top-level
// window, but a program can show anything in it), delivered on the owner's
// thread from its event loop, in the order they happened.
class WindowNotifications : public QObject {
    Q_OBJECT

public:
    static constexpr unsigned kAppNotify = 1882;
    static constexpr qintptr kWindowCreated = 1;
    static constexpr qintptr kWindowDestroyed = 2;
    static constexpr qintptr kUnmanagedWindowShown = 3;

    using QObject::QObject;

    // Starts watching the display for `receiver` (the enforcer's main window;
    // the notifications are addressed to it). Windows already there are not
    // reported as appearing. Called again while watching, it only changes the
    // receiver. Without a display it starts nothing; hasWindowSource() tells.
    virtual void start(quintptr receiver) = 0;
    // Stops watching; notifications of changes that happened before are still
    // delivered.
    virtual void stop() = 0;
    // Whether notifications can come: a display is being watched.
    virtual bool hasWindowSource() const = 0;
    // What is watched, or why nothing is, for the diagnostic log.
    virtual QString windowSourceText() const = 0;

signals:
    // One AppNotify: `wParam` the window, `lParam` kWindowCreated,
    // kWindowDestroyed or kUnmanagedWindowShown.
    void appNotify(quintptr wParam, qintptr lParam);
};

}  // namespace keldrin

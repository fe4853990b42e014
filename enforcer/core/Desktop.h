#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace keldrin::enforcer {

// What the lock window says: the policy's message, why the account is held off,
// and how long that lasts (nothing where nothing ends today).
struct LockNotice {
    QString message;
    QString reason;
    std::optional<int> secondsLeft;

    bool operator==(const LockNotice&) const = default;
};

// What the enforcer shows on the user's desktop. The program's windows implement
// it; without a screen the calls show nothing. Tests use a fake that records them.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The hidden main window's caption (the break check writes its countdown there).
    virtual void setStatusTitle(const QString& title) = 0;
    // The default beep.
    virtual void beep() = 0;
    // The warning shown a minute before a compulsory break.
    virtual void showBreakWarning() = 0;
    // Shows the lock window with `notice`: counting down `secondsLeft` and
    // hiding itself at zero, or, without it, staying until hideLockWindow or
    // one of its buttons. Nothing happens while it is shown already.
    virtual void showLockWindow(const LockNotice& notice) = 0;
    // Hides the lock window when it is shown: nothing holds the account off any more.
    virtual void hideLockWindow() = 0;
    // What the tray icon's tooltip says below its hint (the time left); empty
    // for nothing.
    virtual void setTimeLeftText(const QString& text) = 0;
    // The native handle of the main window, handed to the hook library.
    virtual quintptr mainWindowHandle() = 0;
};

}  // namespace keldrin::enforcer

#pragma once

#include <QString>
#include <QtGlobal>

namespace keldrin::enforcer {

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
    // Shows the lock window with `message` and a countdown of `breakSeconds`
    // (0: no countdown; the window then stays until one of its buttons is used).
    // Nothing happens while it is shown already.
    virtual void showLockWindow(const QString& message, int breakSeconds) = 0;
    // The native handle of the main window, handed to the hook library.
    virtual quintptr mainWindowHandle() = 0;
};

}  // namespace keldrin::enforcer

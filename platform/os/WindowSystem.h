#pragma once

#include "platform/os/Processes.h"

#include <QString>

#include <vector>

namespace keldrin {

// What the enforcer knows of the program behind a window.
struct WindowProgram {
    ProcessId pid = 0;  // 0: unknown (the window is gone, or the server cannot tell)
    QString path;  // image path of the process (Processes::imagePath); empty when pid is 0
};

// The windows of the user's display and the programs behind them. A window is
// named by its X window id (the WParam of AppNotify). Every question answers
// from the display at the time of the call; a window that is gone answers
// "nothing" (0, empty), quietly. Main thread only.
class WindowSystem {
public:
    using CloseCallback = Processes::EndCallback;

    virtual ~WindowSystem() = default;

    // Whether there is a display to ask; without one every question answers
    // "nothing" and closeProgramOfWindow reports NoProcess.
    virtual bool hasDisplay() const = 0;

    // The process that owns the window, as the display server knows it (not as
    // the window claims it), and its image path.
    virtual WindowProgram programOfWindow(quintptr window) const = 0;
    QString processPathOfWindow(quintptr window) const { return programOfWindow(window).path; }

    // Whether the process is the desktop itself, which the enforcer never closes
    // (closing it would end or break the user's session): its program file lies
    // in the system's program folders (Processes::isSystemProgram) and its name
    // is a desktop component's, or a desktop-drawing file manager's while the
    // process owns a desktop window (_NET_WM_WINDOW_TYPE_DESKTOP); see
    // desktopRoleOf. A window's type, a dock window or a claim to be the window
    // manager makes no program part of the desktop: any program can say that
    // of itself.
    virtual bool isDesktopProcess(ProcessId pid) const = 0;

    // The windows shown now, as the notifications name them: the top-level
    // windows and the mapped override-redirect children of the root.
    virtual std::vector<quintptr> shownWindows() const = 0;

    // Closes the program that owns the window: asks every top-level window of
    // its process to close (WM_DELETE_WINDOW; a window that does not take part
    // in that protocol loses its connection to the display instead), then waits
    // up to `timeoutMs` for the process to end and kills it if it has not
    // (Processes::endProcess). Leaves alone this process, processes of other
    // accounts and the desktop itself. Returns at once; `done` (may be empty) is
    // called once from the event loop with the outcome, never from within this
    // call.
    virtual void closeProgramOfWindow(quintptr window, int timeoutMs, CloseCallback done = {}) = 0;

    // A window, shown or hidden, whose WM_CLASS class name equals `className`
    // without regard to letter case, among the root window's children and the
    // window manager's clients; 0 when there is none.
    virtual quintptr findWindowByClass(const QString& className) const = 0;
};

}  // namespace keldrin

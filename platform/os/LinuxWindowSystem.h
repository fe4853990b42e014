#pragma once

#include "platform/os/WindowSystem.h"

#include <QObject>

#include <memory>
#include <vector>

namespace keldrin {

namespace x11 {
class XcbConnection;
}

// The windows of an X display, through XCB.
//
// The process of a window comes from the X server itself: the X-Resource
// extension (1.2 and later) tells which local client created the window and
// that client's process id, which no program can forge. Only where the server
// lacks the extension is the window's own _NET_WM_PID believed. A window of a
// client the server cannot name a process for (a remote client) has no process.
//
// Top-level windows are those of TopLevelWindows.h, as the hook library sees
// them; the shown windows add the mapped override-redirect children of the root.
class LinuxWindowSystem final : public WindowSystem {
public:
    // `display`: the connection to ask (nullptr: no display). `processes`
    // outlives this object.
    LinuxWindowSystem(std::shared_ptr<const x11::XcbConnection> display, Processes& processes);
    ~LinuxWindowSystem() override;
    LinuxWindowSystem(const LinuxWindowSystem&) = delete;
    LinuxWindowSystem& operator=(const LinuxWindowSystem&) = delete;

    bool hasDisplay() const override;
    WindowProgram programOfWindow(quintptr window) const override;
    bool isDesktopProcess(ProcessId pid) const override;
    std::vector<quintptr> shownWindows() const override;
    void closeProgramOfWindow(quintptr window, int timeoutMs, CloseCallback done = {}) override;
    quintptr findWindowByClass(const QString& className) const override;

    // Whether the processes come from the X-Resource extension (else _NET_WM_PID).
    bool usesXResource() const { return xres_; }

private:
    bool usable() const;
    // The process of each window, in one round trip; 0 for a window that is gone.
    std::vector<ProcessId> processesOf(const std::vector<uint32_t>& windows) const;
    bool ownsDesktopWindow(ProcessId pid) const;
    void askToClose(ProcessId pid, uint32_t window);
    void report(CloseCallback done, CloseOutcome outcome);

    std::shared_ptr<const x11::XcbConnection> x_;
    Processes& processes_;
    bool xres_ = false;
    mutable quintptr lastFound_ = 0;  // findWindowByClass asks this window first
    QObject context_;  // receiver of queued reports
};

}  // namespace keldrin

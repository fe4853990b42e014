#pragma once

#include "platform/os/WindowSystem.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace keldrin::test {

// Windows and programs that the test sets up; closing is recorded and its
// outcome given by the test. Never touches a display.
class FakeWindowSystem final : public WindowSystem {
public:
    struct CloseRequest {
        quintptr window;
        int timeoutMs;
        CloseCallback done;
    };

    // A window of process `pid` running `path`; a window the test never added
    // (or removed) is gone.
    void addWindow(quintptr window, ProcessId pid, const QString& path) { windows.insert(window, {pid, path}); }
    void removeWindow(quintptr window) { windows.remove(window); }

    bool hasDisplay() const override { return display; }
    WindowProgram programOfWindow(quintptr window) const override
    {
        ++programQueries;
        return windows.value(window);
    }
    bool isDesktopProcess(ProcessId pid) const override { return desktopProcesses.contains(pid); }
    // Every window added, in the order of their ids.
    std::vector<quintptr> shownWindows() const override
    {
        std::vector<quintptr> shown(windows.keyBegin(), windows.keyEnd());
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    // Records the request; its `done` waits for finishCloses(), as the real one
    // waits for the event loop.
    void closeProgramOfWindow(quintptr window, int timeoutMs, CloseCallback done = {}) override
    {
        closeRequests.append({window, timeoutMs, std::move(done)});
    }
    // Reports closeOutcome to every request not reported yet (NoProcess for a
    // window that is gone).
    void finishCloses()
    {
        for (; finished_ < closeRequests.size(); ++finished_) {
            CloseRequest& request = closeRequests[finished_];
            if (request.done)
                request.done(windows.contains(request.window) ? closeOutcome : CloseOutcome::NoProcess);
        }
    }
    quintptr findWindowByClass(const QString& className) const override { return classes.value(className.toLower()); }

    bool display = true;
    QHash<quintptr, WindowProgram> windows;
    QSet<ProcessId> desktopProcesses;
    QHash<QString, quintptr> classes;  // lower-case class name -> window
    CloseOutcome closeOutcome = CloseOutcome::Ended;
    QList<CloseRequest> closeRequests;
    mutable int programQueries = 0;

private:
    qsizetype finished_ = 0;
};

}  // namespace keldrin::test

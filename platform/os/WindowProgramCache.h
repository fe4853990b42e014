#pragma once

#include "platform/os/WindowSystem.h"

#include <QHash>

namespace keldrin {

// What was learnt about each top-level window when it appeared. A window that
// is going away no longer answers (on X11 it is usually gone already when the
// notification comes), so the "going away" notification names the program
// that was found at the "appeared" one.
class WindowProgramCache {
public:
    // `windows` outlives the cache.
    explicit WindowProgramCache(const WindowSystem& windows);

    // Asks the window system for the window's program and, when it found one,
    // keeps it until goingAway(window). Returns the answer: an empty program
    // when the window is already gone (nothing is kept then).
    WindowProgram appeared(quintptr window);
    // The program kept for the window, forgotten now. For a window that was not
    // seen appearing (it was there before the watch began), asks the window
    // system, which knows nothing of a window that is gone.
    WindowProgram goingAway(quintptr window);
    // Forgets everything (when the notifications stop).
    void clear() { programs_.clear(); }
    qsizetype size() const { return programs_.size(); }

private:
    const WindowSystem& windows_;
    QHash<quintptr, WindowProgram> programs_;
};

}  // namespace keldrin

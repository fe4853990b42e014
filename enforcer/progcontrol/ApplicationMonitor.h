#pragma once

#include "enforcer/progcontrol/ProgramControlContext.h"
#include "platform/os/WindowProgramCache.h"

#include <QString>

#include <memory>

namespace keldrin::enforcer {

// The application monitor: one APPLICATIONS row per top-level window that
// appears, its end when the window goes away, the program rules on every new
// window, and the application logger's tick (the companion program, the filter
// of a log-on that is not the active one).
//
// A window that is already gone when its notification is handled (the race
// between the event and the question) makes no row and runs no rule. A failing
// InsApp or UpApp is reported once until it succeeds again; the rules run even
// when the insert failed, so a damaged log never lets a forbidden program run.
// Closing a program never waits on the main thread. Main thread only.
class ApplicationMonitor {
public:
    static constexpr int kCloseTimeoutMs = 1000;
    // The window class of the companion program's window.
    static inline const QString kCompanionClass = QStringLiteral("TKDN_ProcessW");

    explicit ApplicationMonitor(const ProgramControlContext& context);
    ~ApplicationMonitor();
    ApplicationMonitor(const ApplicationMonitor&) = delete;
    ApplicationMonitor& operator=(const ApplicationMonitor&) = delete;

    // The AppNotify handler: `lParam` 1 a window appeared, 2 it is going away;
    // any other value is ignored, and so is every notification while the
    // policy has no row for the account.
    void AppNotify(quintptr window, qintptr lParam);
    // Every second, in every state: starts the companion program when its file
    // exists and its window does not (a missing file is skipped silently), then
    // stops the filter's listeners unless this is the active user.
    void AppLogerTimer();
    // After a load: writes once to the diagnostic log that program control has
    // no window source, when the hook library watches no display.
    void checkWindowSource();

    const WindowProgramCache& knownWindows() const { return knownWindows_; }

private:
    void windowCreated(quintptr window);
    void windowGoingAway(quintptr window);
    void closeProgram(quintptr window, const QString& path);

    ProgramControlContext context_;
    WindowProgramCache knownWindows_;
    // Closing reports come from the event loop; they are dropped once the
    // monitor is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace keldrin::enforcer

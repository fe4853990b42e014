#pragma once

#include "enforcer/progcontrol/ProgramCloser.h"
#include "enforcer/progcontrol/ProgramControlContext.h"
#include "platform/os/WindowProgramCache.h"

#include <QString>

namespace keldrin::enforcer {

class ProgramRules;

// The application monitor: one APPLICATIONS row per top-level window that
// appears, its end when the window goes away, the program rules on the owner
// of every new window and of every override-redirect window shown (no row for
// those: menus and tooltips come and go), the rules on what is shown when a
// policy is loaded, and the application logger's tick (the companion program,
// the filter of a log-on that is not the active one).
//
// A window that is already gone when its notification is handled (the race
// between the event and the question) makes no row and runs no rule. A failing
// InsApp or UpApp is reported once until it succeeds again; the rules run even
// when the insert failed, so a damaged log never lets a forbidden program run.
// Closing a program never waits on the main thread. Main thread only.
class ApplicationMonitor {
public:
    // The window class of the companion program's window.
    static inline const QString kCompanionClass = QStringLiteral("TKDN_ProcessW");

    explicit ApplicationMonitor(const ProgramControlContext& context);
    ~ApplicationMonitor();
    ApplicationMonitor(const ApplicationMonitor&) = delete;
    ApplicationMonitor& operator=(const ApplicationMonitor&) = delete;

    // The AppNotify handler: `lParam` 1 a window appeared, 2 it is going away,
    // 3 an override-redirect window was shown; any other value is ignored, and
    // so is every notification while the policy has no row for the account.
    void AppNotify(quintptr window, qintptr lParam);
    // After a load: the rules on the programs of every window shown now (they
    // may have started before the enforcer, or before a stricter policy),
    // each program once.
    void judgeShownWindows();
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
    void unmanagedWindowShown(quintptr window);
    // Closes the program of `window` when a rule says so.
    void judge(quintptr window, const WindowProgram& program, const ProgramRules& rules);

    ProgramControlContext context_;
    WindowProgramCache knownWindows_;
    ProgramCloser closer_;
};

}  // namespace keldrin::enforcer

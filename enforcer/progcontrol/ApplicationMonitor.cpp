#include "enforcer/progcontrol/ApplicationMonitor.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/ApplicationLog.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/Policy.h"
#include "enforcer/progcontrol/ProgramRules.h"
#include "platform/Clock.h"
#include "platform/os/Processes.h"
#include "platform/os/ProgramNames.h"
#include "platform/os/ProgramStarter.h"
#include "platform/os/WindowNotifications.h"
#include "platform/os/WindowSystem.h"

#include <QFileInfo>
#include <QSet>

namespace keldrin::enforcer {

namespace {

const QString kInsertSource = QStringLiteral("application log (InsApp)");
const QString kUpdateSource = QStringLiteral("application log (UpApp)");
const QString kWindowSourceKey = QStringLiteral("program control window source");

}  // namespace

ApplicationMonitor::ApplicationMonitor(const ProgramControlContext& context)
    : context_(context), knownWindows_(context_.platform.windows), closer_(context_)
{}

ApplicationMonitor::~ApplicationMonitor() = default;

void ApplicationMonitor::AppNotify(quintptr window, qintptr lParam)
{
    if (!context_.core.policy.hasRow)
        return;
    if (lParam == WindowNotifications::kWindowCreated)
        windowCreated(window);
    else if (lParam == WindowNotifications::kWindowDestroyed)
        windowGoingAway(window);
    else if (lParam == WindowNotifications::kUnmanagedWindowShown)
        unmanagedWindowShown(window);
}

void ApplicationMonitor::unmanagedWindowShown(quintptr window)
{
    // Menus and tooltips of every program: the program is looked up only
    // where a rule may close it.
    const ProgramRules rules(context_.core.policy.user);
    if (rules.active())
        judge(window, context_.platform.windows.programOfWindow(window), rules);
}

void ApplicationMonitor::judgeShownWindows()
{
    const ProgramRules rules(context_.core.policy.user);
    if (!context_.core.policy.hasRow || !rules.active())
        return;
    QSet<ProcessId> judged;
    for (quintptr window : context_.platform.windows.shownWindows()) {
        const WindowProgram program = context_.platform.windows.programOfWindow(window);
        if (program.pid != 0 && !judged.contains(program.pid)) {
            judged.insert(program.pid);
            judge(window, program, rules);
        }
    }
}

void ApplicationMonitor::judge(quintptr window, const WindowProgram& program, const ProgramRules& rules)
{
    if (program.path.isEmpty() || !rules.active())
        return;  // gone already, or nothing to close
    const auto isSystemProgram = [this](const QString& path) {
        return context_.platform.processes.isSystemProgram(path);
    };
    if ((rules.notAllowed(program.path, isSystemProgram) && !context_.platform.windows.isDesktopProcess(program.pid))
        || rules.forbiddenTool(fileNamePart(program.path)))
        closer_.closeProgramOfWindow(window, program.path);
}

void ApplicationMonitor::windowCreated(quintptr window)
{
    const WindowProgram program = knownWindows_.appeared(window);
    if (program.path.isEmpty())
        return;  // gone already: nothing to record or close
    context_.core.errors.run(kInsertSource,
                             [&] { context_.applications.insertStart(program.path, context_.core.clock.now()); });
    judge(window, program, ProgramRules(context_.core.policy.user));
}

void ApplicationMonitor::windowGoingAway(quintptr window)
{
    const WindowProgram program = knownWindows_.goingAway(window);
    if (program.path.isEmpty())
        return;
    context_.core.errors.run(kUpdateSource, [&] {
        const std::optional<DateTime> start = context_.applications.latestStart(program.path);
        if (start)
            context_.applications.updateEnd(program.path, *start, context_.core.clock.now());
    });
}

void ApplicationMonitor::AppLogerTimer()
{
    // A stat first: no process is started, and no window is looked for, while
    // the companion is not installed.
    if (QFileInfo(context_.companionPath).isFile() && context_.platform.windows.findWindowByClass(kCompanionClass) == 0)
        context_.platform.starter.startDetached(context_.companionPath);
    if (!context_.core.user.isActive() && context_.stopListeners)
        context_.stopListeners();
}

void ApplicationMonitor::checkWindowSource()
{
    const WindowNotifications& notifications = context_.platform.notifications;
    if (notifications.hasWindowSource())
        context_.core.diagnostics.forget(kWindowSourceKey);
    else
        context_.core.diagnostics.addOnce(kWindowSourceKey,
                                          QStringLiteral("program control has no window source: ")
                                              + notifications.windowSourceText());
}

}  // namespace keldrin::enforcer

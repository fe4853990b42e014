#include "enforcer/progcontrol/ApplicationMonitor.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/ApplicationLog.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/ErrorReporter.h"
#include "enforcer/core/Policy.h"
#include "enforcer/progcontrol/ProgramRules.h"
#include "platform/Clock.h"
#include "platform/os/ProgramNames.h"
#include "platform/os/ProgramStarter.h"
#include "platform/os/WindowNotifications.h"

#include <QFileInfo>

namespace keldrin::enforcer {

namespace {

const QString kInsertSource = QStringLiteral("application log (InsApp)");
const QString kUpdateSource = QStringLiteral("application log (UpApp)");
const QString kWindowSourceKey = QStringLiteral("program control window source");

}  // namespace

ApplicationMonitor::ApplicationMonitor(const ProgramControlContext& context)
    : context_(context), knownWindows_(context_.platform.windows)
{}

ApplicationMonitor::~ApplicationMonitor()
{
    *alive_ = false;
}

void ApplicationMonitor::AppNotify(quintptr window, qintptr lParam)
{
    if (!context_.core.policy.hasRow)
        return;
    if (lParam == WindowNotifications::kWindowCreated)
        windowCreated(window);
    else if (lParam == WindowNotifications::kWindowDestroyed)
        windowGoingAway(window);
}

void ApplicationMonitor::windowCreated(quintptr window)
{
    const WindowProgram program = knownWindows_.appeared(window);
    if (program.path.isEmpty())
        return;  // gone already: nothing to record or close
    context_.core.errors.run(kInsertSource,
                             [&] { context_.applications.insertStart(program.path, context_.core.clock.now()); });

    const ProgramRules rules(context_.core.policy.user);
    if (!rules.active())
        return;
    const QString name = fileNamePart(program.path);
    if ((rules.notAllowed(name) && !context_.platform.windows.isDesktopProcess(program.pid))
        || rules.forbiddenTool(name))
        closeProgram(window, program.path);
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

void ApplicationMonitor::closeProgram(quintptr window, const QString& path)
{
    const auto note = [alive = std::weak_ptr<bool>(alive_), &diagnostics = context_.core.diagnostics,
                       path](CloseOutcome outcome) {
        if (alive.expired())
            return;
        if (outcome == CloseOutcome::Ended)
            diagnostics.add(QStringLiteral("program closed: ") + path);
        else if (outcome == CloseOutcome::Killed)
            diagnostics.add(QStringLiteral("program killed: ") + path);
    };
    context_.platform.windows.closeProgramOfWindow(window, kCloseTimeoutMs, note);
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

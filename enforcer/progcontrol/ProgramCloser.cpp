#include "enforcer/progcontrol/ProgramCloser.h"

#include "enforcer/core/DiagnosticLog.h"
#include "platform/os/WindowSystem.h"

namespace keldrin::enforcer {

ProgramCloser::ProgramCloser(const ProgramControlContext& context) : context_(context) {}

ProgramCloser::~ProgramCloser()
{
    *alive_ = false;
}

Processes::EndCallback ProgramCloser::note(const QString& path) const
{
    return [alive = std::weak_ptr<bool>(alive_), &diagnostics = context_.core.diagnostics, path](CloseOutcome outcome) {
        if (alive.expired())
            return;
        if (outcome == CloseOutcome::Ended)
            diagnostics.add(QStringLiteral("program closed: ") + path);
        else if (outcome == CloseOutcome::Killed)
            diagnostics.add(QStringLiteral("program killed: ") + path);
    };
}

void ProgramCloser::closeProgramOfWindow(quintptr window, const QString& path)
{
    context_.platform.windows.closeProgramOfWindow(window, kTimeoutMs, note(path));
}

void ProgramCloser::closeProcess(ProcessId pid, const QString& path)
{
    Processes& processes = context_.platform.processes;
    if (processes.askToEnd(pid))
        processes.endProcess(pid, kTimeoutMs, note(path));
}

}  // namespace keldrin::enforcer

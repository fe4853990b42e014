#pragma once

#include "enforcer/progcontrol/ProgramControlContext.h"
#include "platform/os/Processes.h"

#include <QString>

#include <memory>

namespace keldrin::enforcer {

// Closes the programs the rules name, without waiting on the main thread, and
// notes on the diagnostic log how each ended ("program closed: <path>",
// "program killed: <path>"). Outcomes that arrive after the closer is gone
// are dropped. Main thread only.
class ProgramCloser {
public:
    // Time a program is given to end before it is killed.
    static constexpr int kTimeoutMs = 1000;

    explicit ProgramCloser(const ProgramControlContext& context);
    ~ProgramCloser();
    ProgramCloser(const ProgramCloser&) = delete;
    ProgramCloser& operator=(const ProgramCloser&) = delete;

    // The program of a window: its windows are asked to close (WindowSystem).
    void closeProgramOfWindow(quintptr window, const QString& path);
    // A process, with or without windows: it is asked to end (SIGTERM).
    void closeProcess(ProcessId pid, const QString& path);

private:
    Processes::EndCallback note(const QString& path) const;

    ProgramControlContext context_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace keldrin::enforcer

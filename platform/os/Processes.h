#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace keldrin {

using ProcessId = qint64;

// How an attempt to close a program ended. Reported once per attempt.
enum class CloseOutcome {
    NoProcess,  // no process to close: the window or the process was already gone
    OwnProcess,  // the enforcer itself: left alone
    OtherAccount,  // a process of another account (or running with other rights): left alone
    Desktop,  // the desktop itself (see WindowSystem::isDesktopProcess): left alone
    Ended,  // the process ended within the time it was given
    Killed,  // still running when the time was up: SIGKILL sent
    KillFailed,  // still running when the time was up, and the system refused SIGKILL
};

// The processes of the machine, as far as the enforcer may look at and end them.
// Main thread only.
class Processes {
public:
    using EndCallback = std::function<void(CloseOutcome)>;

    virtual ~Processes() = default;

    // The full path of the program the process runs; the bare program name the
    // kernel keeps (at most 15 characters) when the path cannot be read (a
    // process of another account); empty when there is no such process.
    virtual QString imagePath(ProcessId pid) const = 0;
    // Whether `pid` is this process.
    virtual bool isThisProcess(ProcessId pid) const = 0;
    // Whether the process runs as this process's account: its real and
    // effective user ids are our real user id (a set-user-id program started by
    // the user is not). False when there is no such process.
    virtual bool belongsToThisAccount(ProcessId pid) const = 0;
    // The processes that run with this account's rights (their effective user
    // is our real user), without this one: the candidates to look at. Acting
    // on one (askToEnd, endProcess) checks belongsToThisAccount again.
    virtual std::vector<ProcessId> processesOfThisAccount() const = 0;
    // Whether the program file at `path` lies in the system's program folders:
    // the file and every folder above it belong to root and neither their
    // group nor others may write them, so no account but root can have put it
    // there or replaced it. False for a path that is not absolute or does not
    // exist (such as the kernel's bare name of a process).
    virtual bool isSystemProgram(const QString& path) const = 0;
    // Asks the process to end (SIGTERM), as closing a window asks a program
    // with windows; only a process of this account, never this one. Returns
    // whether it was asked. endProcess then waits for it and kills it.
    virtual bool askToEnd(ProcessId pid) = 0;
    // Ends the process: waits without blocking, for at most `timeoutMs`, for it
    // to end by itself (after the caller asked it to close), then sends SIGKILL.
    // Never this process, never one of another account (reported as OwnProcess,
    // OtherAccount). A second request for a process that is being waited for
    // joins the first (same deadline, same outcome). `done` (may be empty) is
    // called once, from the event loop, never from within endProcess; it is not
    // called when this object is destroyed first (the wait is abandoned and
    // nothing is killed).
    virtual void endProcess(ProcessId pid, int timeoutMs, EndCallback done) = 0;
};

}  // namespace keldrin

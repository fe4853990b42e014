#pragma once

#include "platform/os/Processes.h"

#include <QObject>

#include <map>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace keldrin {

// Processes through /proc (the image path from the link "exe", else the name
// in "comm"; the account from the Uid line of "status") and pidfd: the wait
// for a process to end is a socket notifier on its pidfd and a single-shot
// timer, so the event loop runs on meanwhile, and the kill goes to the very
// process that was waited for, even if its number is reused.
class LinuxProcesses final : public Processes {
public:
    // `procRoot`: the proc file system to read (tests point it at a fake tree
    // for the questions; endProcess always acts on the real processes).
    explicit LinuxProcesses(QString procRoot = QStringLiteral("/proc"));
    ~LinuxProcesses() override;
    LinuxProcesses(const LinuxProcesses&) = delete;
    LinuxProcesses& operator=(const LinuxProcesses&) = delete;

    QString imagePath(ProcessId pid) const override;
    bool isThisProcess(ProcessId pid) const override;
    bool belongsToThisAccount(ProcessId pid) const override;
    std::vector<ProcessId> processesOfThisAccount() const override;
    bool isSystemProgram(const QString& path) const override;
    bool askToEnd(ProcessId pid) override;
    void endProcess(ProcessId pid, int timeoutMs, EndCallback done) override;

    // Processes being waited for.
    int waiting() const { return static_cast<int>(waits_.size()); }

private:
    struct Wait {
        int pidfd = -1;
        QSocketNotifier* notifier = nullptr;
        QTimer* timer = nullptr;
        std::vector<EndCallback> done;
    };

    QString procPath(ProcessId pid, const char* entry) const;
    void report(EndCallback done, CloseOutcome outcome);
    void timeUp(ProcessId pid);
    void finish(ProcessId pid, CloseOutcome outcome);

    QString procRoot_;
    QObject context_;  // parent of the notifiers and timers; receiver of queued reports
    std::map<ProcessId, Wait> waits_;
};

}  // namespace keldrin

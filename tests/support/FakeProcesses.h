#pragma once

#include "platform/os/Processes.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace keldrin::test {

// The account's processes and the system's program files as the test sets
// them up; asking a process to end and ending it are recorded. Never touches
// a real process.
class FakeProcesses final : public Processes {
public:
    struct EndRequest {
        ProcessId pid;
        int timeoutMs;
        EndCallback done;
    };
    static constexpr ProcessId kThisProcess = 1;

    QString imagePath(ProcessId pid) const override { return running.value(pid); }
    bool isThisProcess(ProcessId pid) const override { return pid == kThisProcess; }
    bool belongsToThisAccount(ProcessId pid) const override { return running.contains(pid); }
    std::vector<ProcessId> processesOfThisAccount() const override
    {
        std::vector<ProcessId> pids(running.keyBegin(), running.keyEnd());
        std::sort(pids.begin(), pids.end());
        return pids;
    }
    bool isSystemProgram(const QString& path) const override { return systemPrograms.contains(path); }
    bool askToEnd(ProcessId pid) override
    {
        if (!running.contains(pid))
            return false;
        askedToEnd.append(pid);
        return true;
    }
    void endProcess(ProcessId pid, int timeoutMs, EndCallback done) override
    {
        endRequests.append({pid, timeoutMs, std::move(done)});
    }

    QHash<ProcessId, QString> running;  // this account's processes (not this one) and their program files
    QSet<QString> systemPrograms;  // program files in the system's program folders
    QList<ProcessId> askedToEnd;
    QList<EndRequest> endRequests;
};

}  // namespace keldrin::test

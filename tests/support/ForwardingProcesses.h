#pragma once

#include "platform/os/Processes.h"

namespace keldrin::test {

// Forwards every call to another Processes; a test derives from it and
// overrides the one call it wants to change.
class ForwardingProcesses : public Processes {
public:
    explicit ForwardingProcesses(Processes& target) : target_(target) {}

    QString imagePath(ProcessId pid) const override { return target_.imagePath(pid); }
    bool isThisProcess(ProcessId pid) const override { return target_.isThisProcess(pid); }
    bool belongsToThisAccount(ProcessId pid) const override { return target_.belongsToThisAccount(pid); }
    std::vector<ProcessId> processesOfThisAccount() const override { return target_.processesOfThisAccount(); }
    bool isSystemProgram(const QString& path) const override { return target_.isSystemProgram(path); }
    bool askToEnd(ProcessId pid) override { return target_.askToEnd(pid); }
    void endProcess(ProcessId pid, int timeoutMs, EndCallback done) override
    {
        target_.endProcess(pid, timeoutMs, std::move(done));
    }

private:
    Processes& target_;
};

}  // namespace keldrin::test

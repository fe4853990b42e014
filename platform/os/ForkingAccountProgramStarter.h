#pragma once

#include "platform/os/AccountProgramStarter.h"

#include <QObject>

namespace keldrin {

// Starts the program itself: fork, a new session, fork again (so the program
// is nobody's child here and never a zombie of ours), then the account's
// groups, group and user ids (real, effective and saved), default signal
// handling, descriptors above 2 closed, and execve. The started process shares
// this process's namespaces and limits, so it suits a service that runs
// unconfined (a machine without systemd); a confined service starts programs
// through its service manager instead (SystemdAccountProgramStarter).
class ForkingAccountProgramStarter final : public AccountProgramStarter {
public:
    void startAs(const AccountLaunch& launch, Done done) override;

private:
    QObject context_;  // receiver of the queued answers
};

}  // namespace keldrin

#pragma once

#include "platform/os/Accounts.h"

namespace keldrin {

class Registry;

// The Linux implementation: passwd for the process user, the registry value or
// else the newest USER_PROCESS record of utmp for the last log-on.
class LinuxAccounts final : public Accounts {
public:
    explicit LinuxAccounts(const Registry& registry);
    QString processUserName() const override;
    QString lastLoggedOnUser() const override;

private:
    const Registry& registry_;
};

}  // namespace keldrin

#pragma once

#include "platform/os/AccountDirectory.h"

namespace keldrin {

// The passwd and group databases of the C library (getpwnam_r, getgrouplist).
class LinuxAccountDirectory final : public AccountDirectory {
public:
    std::optional<AccountEntry> lookUp(const QString& name) const override;
};

}  // namespace keldrin

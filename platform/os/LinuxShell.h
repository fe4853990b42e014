#pragma once

#include "platform/os/Shell.h"

namespace keldrin {

// xdg-open, started detached.
class LinuxShell final : public Shell {
public:
    bool open(const QString& target) override;
};

}  // namespace keldrin

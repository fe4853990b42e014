#pragma once

#include "platform/os/Shell.h"

namespace keldrin {

// Opens a document or address with the desktop's opener, /usr/bin/xdg-open,
// started detached (never looked up through PATH). False when it cannot start.
class LinuxShell final : public Shell {
public:
    static constexpr const char* kOpener = "/usr/bin/xdg-open";

    bool open(const QString& target) override;
};

}  // namespace keldrin

#pragma once

#include "platform/os/Session.h"

namespace keldrin {

// The session service of systemd-logind, reached through its command-line tools.
class LinuxSession final : public Session {
public:
    bool logOff() override;
    bool reboot() override;
    bool powerOff() override;
    bool suspend() override;
    bool lock() override;
    bool canTakeInput() const override;
};

}  // namespace keldrin

#include "enforcer/core/PasswordAttempts.h"

#include "platform/Clock.h"

#include <algorithm>

namespace keldrin::enforcer {

int PasswordAttempts::waitSeconds() const
{
    const std::int64_t left = nextTryMs_ - clock_.monotonicMs();
    return failures_ == 0 || left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

void PasswordAttempts::failed()
{
    ++failures_;
    const int wait = failures_ > 9 ? kLongestWaitSeconds : std::min(1 << (failures_ - 1), kLongestWaitSeconds);
    nextTryMs_ = clock_.monotonicMs() + std::int64_t{wait} * 1000;
}

}  // namespace keldrin::enforcer

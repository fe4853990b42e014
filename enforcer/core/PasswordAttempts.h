#pragma once

#include <cstdint>

namespace keldrin {
class Clock;
}

namespace keldrin::enforcer {

// Wrong passwords make the next try wait, so the password cannot be found by
// trying at the enforcer's dialog: after the n-th wrong password in a row the
// next try waits 2^(n-1) seconds (1, 2, 4, ... at most 5 minutes), on the
// monotonic clock (setting the system clock does not shorten it). A right
// password starts the count again. Kept in memory.
class PasswordAttempts {
public:
    static constexpr int kLongestWaitSeconds = 300;

    explicit PasswordAttempts(const Clock& clock) : clock_(clock) {}

    // Whole seconds until a password may be tried again (rounded up); 0 when it may.
    int waitSeconds() const;
    void failed();
    void succeeded() { failures_ = 0; }

private:
    const Clock& clock_;
    int failures_ = 0;
    std::int64_t nextTryMs_ = 0;
};

}  // namespace keldrin::enforcer

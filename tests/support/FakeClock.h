#pragma once

#include "platform/Clock.h"

namespace keldrin::test {

// A clock that stands still until the test moves it. Wall time and monotonic
// time move together with advance(); setNow() moves only the wall time, like a
// user changing the system clock.
class FakeClock final : public Clock {
public:
    explicit FakeClock(DateTime start = DateTime::fromCivil(2026, 3, 2, 9, 0)) : now_(start) {}

    DateTime now() const override { return now_; }
    std::int64_t monotonicMs() const override { return monotonic_; }

    void advanceSeconds(std::int64_t seconds) { advanceMs(seconds * 1000); }
    void advanceMs(std::int64_t msec)
    {
        now_ = now_.addMilliseconds(msec);
        monotonic_ += msec;
    }
    void setNow(DateTime now) { now_ = now; }

private:
    DateTime now_;
    std::int64_t monotonic_ = 1'000'000;
};

}  // namespace keldrin::test

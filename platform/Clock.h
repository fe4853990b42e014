#pragma once

#include "platform/DateTime.h"

#include <cstdint>

namespace keldrin {

// Every read of "now" goes through a Clock, so tests can move time by hand.
// Wall time decides days, weekdays and stored date-times; the monotonic
// reading measures intervals and is immune to the user moving the clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock date and time.
    virtual DateTime now() const = 0;
    // Milliseconds on a steady clock with an arbitrary origin.
    virtual std::int64_t monotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    DateTime now() const override;
    std::int64_t monotonicMs() const override;
};

}  // namespace keldrin

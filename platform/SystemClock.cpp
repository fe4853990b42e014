/*
 * Reads the wall clock as a local DateTime and a monotonic millisecond count for measuring
 * intervals.
 */
#include "platform/Clock.h"

#include <QDateTime>

#include <chrono>

namespace keldrin {

DateTime SystemClock::now() const
{
    return DateTime::fromQDateTime(QDateTime::currentDateTime());
}

std::int64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so only differences between two readings mean
    // anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace keldrin

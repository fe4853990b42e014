// A library a child could preload into the enforcer through its environment:
// the wall clock runs 12 hours ahead for every program that loads it.
#include <ctime>

#include <sys/syscall.h>
#include <unistd.h>

extern "C" int clock_gettime(clockid_t clock, struct timespec* time) noexcept
{
    const long result = ::syscall(SYS_clock_gettime, clock, time);
    if (result == 0 && clock == CLOCK_REALTIME)
        time->tv_sec += 12 * 3600;
    return static_cast<int>(result);
}

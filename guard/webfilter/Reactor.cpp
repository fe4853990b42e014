/*
 * Wraps one epoll instance, storing each registration's handler pointer as the event data. poll
 * passes each fired event's bits to that handler.
 */
#include "guard/webfilter/Reactor.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace keldrin::guard {

// If epoll_create1 fails, epoll_ stays -1, which valid() reports.
Reactor::Reactor() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

Reactor::~Reactor()
{
    if (epoll_ >= 0)
        ::close(epoll_);
}

bool Reactor::add(int descriptor, std::uint32_t events, Handler* handler)
{
    epoll_event event{};
    event.events = events;
    event.data.ptr = handler;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &event) == 0;
}

bool Reactor::modify(int descriptor, std::uint32_t events, Handler* handler)
{
    epoll_event event{};
    event.events = events;
    event.data.ptr = handler;
    return ::epoll_ctl(epoll_, EPOLL_CTL_MOD, descriptor, &event) == 0;
}

void Reactor::remove(int descriptor)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, descriptor, nullptr);
}

int Reactor::poll(int timeoutMs)
{
    // At most 128 events per call; any further ready ones come back on the next poll.
    epoll_event events[128];
    const int count = ::epoll_wait(epoll_, events, 128, timeoutMs);
    // Any wait error, not only EINTR, dispatches nothing and returns 0.
    if (count < 0)
        return 0;  // EINTR: the caller's loop goes round
    for (int i = 0; i < count; ++i)
        static_cast<Handler*>(events[i].data.ptr)->onEvents(events[i].events);
    return count;
}

}  // namespace keldrin::guard

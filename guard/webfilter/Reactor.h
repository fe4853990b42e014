#pragma once

#include <cstdint>

namespace keldrin::guard {

// A thin epoll loop: descriptors with the events wanted and the handler that
// takes them. Handlers must outlive their registration; a handler removed
// while a batch of events is dispatched may still be called for an event of
// that batch, so objects are freed only after poll() returns (see the
// listener's closed connections).
class Reactor {
public:
    class Handler {
    public:
        // `events`: the EPOLL* bits that fired.
        virtual void onEvents(std::uint32_t events) = 0;

    protected:
        ~Handler() = default;
    };

    Reactor();
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    bool valid() const { return epoll_ >= 0; }
    // False when the kernel refuses (no memory, a closed descriptor).
    bool add(int descriptor, std::uint32_t events, Handler* handler);
    bool modify(int descriptor, std::uint32_t events, Handler* handler);
    void remove(int descriptor);
    // Waits at most `timeoutMs` (-1: no limit) and dispatches what fired;
    // returns how many events it dispatched.
    int poll(int timeoutMs);

private:
    int epoll_ = -1;
};

}  // namespace keldrin::guard

/*
 * Answers whether a host name leads to a given destination address without blocking the caller's
 * thread. Literal addresses are compared directly. Names are queued to worker threads, which call
 * getaddrinfo and then bump an eventfd. The caller watches that descriptor and calls takeAnswers,
 * which merges the finished lookups into a per-name cache and reports every ticket that waited on
 * them. The workers touch only queued_, done_ and stopping_, under mutex_. known_ and waiting_ are
 * used only from resolvesTo and takeAnswers.
 */
#include "guard/webfilter/HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace keldrin::guard {

namespace {

// Ports are dropped so that addresses compare by host alone.
TcpEndpoint withoutPort(TcpEndpoint address)
{
    address.port = 0;
    return address;
}

// The address a literal names ("10.0.0.1", "fd00::1"); nullopt for a name.
std::optional<TcpEndpoint> literalAddress(const QByteArray& host)
{
    sockaddr_in in{};
    if (::inet_pton(AF_INET, host.constData(), &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        return TcpEndpoint::of(reinterpret_cast<const sockaddr&>(in));
    }
    sockaddr_in6 in6{};
    if (::inet_pton(AF_INET6, host.constData(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        return TcpEndpoint::of(reinterpret_cast<const sockaddr&>(in6));
    }
    return std::nullopt;
}

std::vector<TcpEndpoint> lookUp(const QByteArray& host)
{
    std::vector<TcpEndpoint> addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup yields no addresses, so everyone waiting on it is answered false.
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        // Entries TcpEndpoint::of cannot read are skipped.
        if (const std::optional<TcpEndpoint> address = TcpEndpoint::of(*entry->ai_addr))
            addresses.push_back(withoutPort(*address));
    }
    ::freeaddrinfo(found);
    return addresses;
}

}  // namespace

// Each finished lookup adds one to the eventfd's counter. It is non-blocking so that takeAnswers
// never waits on it.
HostResolver::HostResolver(int workers) : ready_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this] { work(); });
}

HostResolver::~HostResolver()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between its check and its wait cannot miss the
        // wakeup.
        stopping_ = true;
    }
    wake_.notify_all();
    // join waits for any getaddrinfo call already under way to return.
    for (std::thread& worker : workers_)
        worker.join();
    if (ready_ >= 0)
        ::close(ready_);
}

bool HostResolver::contains(const std::vector<TcpEndpoint>& addresses, TcpEndpoint address)
{
    address = withoutPort(address);
    for (const TcpEndpoint& known : addresses) {
        if (known == address)
            return true;
    }
    return false;
}

void HostResolver::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate keeps spurious wakeups from popping an empty queue.
        wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
        if (stopping_)
            return;
        Lookup lookup{queued_.front(), {}};
        queued_.pop_front();
        // The lock is released during the lookup so other workers and resolvesTo can proceed.
        lock.unlock();
        lookup.addresses = lookUp(lookup.host);
        lock.lock();
        done_.push_back(std::move(lookup));
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(ready_, &one, sizeof one);
    }
}

HostResolver::Answer HostResolver::resolvesTo(const QByteArray& host, const TcpEndpoint& address, quint64 ticket,
                                              std::int64_t nowMs)
{
    // A name with an embedded NUL would be cut short as a C string, so it is refused.
    if (host.isEmpty() || host.contains('\0'))
        return Answer::No;
    if (const std::optional<TcpEndpoint> literal = literalAddress(host))
        return *literal == withoutPort(address) ? Answer::Yes : Answer::No;

    const auto known = known_.constFind(host);
    if (known != known_.constEnd()) {
        // Addresses gathered within kKeepMs of firstMs count, so a name whose lookups rotate
        // between addresses matches any address seen in that window.
        const bool fresh = nowMs - known->firstMs < kKeepMs;
        if (fresh && contains(known->addresses, address))
            return Answer::Yes;
        // A recent lookup that did not include the address answers No without asking again.
        if (nowMs - known->lookedUpMs < kRetryMs)
            return Answer::No;
    }
    // At most one lookup is queued per name; later callers join its waiters.
    auto waiting = waiting_.find(host);
    if (waiting == waiting_.end()) {
        std::lock_guard lock(mutex_);
        // Past kMaxPending distinct names in flight, new names are answered No.
        if (waiting_.size() >= kMaxPending)
            return Answer::No;
        queued_.push_back(host);
        waiting = waiting_.insert(host, {});
        wake_.notify_one();
    }
    waiting->push_back(Waiter{ticket, address});
    return Answer::Pending;
}

void HostResolver::takeAnswers(std::int64_t nowMs, const std::function<void(quint64 ticket, bool resolves)>& answer)
{
    std::uint64_t count = 0;
    // The read resets the counter; with the counter at zero it fails at once and the queue is
    // still drained.
    [[maybe_unused]] const ssize_t read = ::read(ready_, &count, sizeof count);
    std::deque<Lookup> done;
    {
        std::lock_guard lock(mutex_);
        // Swapped out under the lock and processed outside it.
        done.swap(done_);
    }
    for (Lookup& lookup : done) {
        // The cache is bounded by kMaxNames through a full clear.
        if (known_.size() >= kMaxNames && !known_.contains(lookup.host))
            known_.clear();  // rare: start afresh rather than keep an index of ages
        Known& known = known_[lookup.host];
        // Once the window has passed, the addresses restart from this lookup; otherwise they
        // accumulate.
        if (nowMs - known.firstMs >= kKeepMs) {
            known.addresses.clear();
            known.firstMs = nowMs;
        }
        known.lookedUpMs = nowMs;
        for (const TcpEndpoint& address : lookup.addresses) {
            if (!contains(known.addresses, address))
                known.addresses.push_back(address);
        }
        // take removes the name's waiters, so each ticket is answered exactly once.
        const std::vector<Waiter> waiters = waiting_.take(lookup.host);
        for (const Waiter& waiter : waiters)
            answer(waiter.ticket, contains(known.addresses, waiter.address));
    }
}

}  // namespace keldrin::guard

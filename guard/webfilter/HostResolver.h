#pragma once

#include "platform/os/PeerSocketOwner.h"

#include <QByteArray>
#include <QHash>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace keldrin::guard {

// Tells whether a host name resolves to an address, with the system's resolver
// (getaddrinfo: /etc/hosts, DNS) on worker threads so the listener's loop never
// waits for it. Answers are kept: the addresses a name gave within kKeepMs are
// all taken as its own (names with many addresses answer with a few at a
// time), and a name is not looked up again sooner than kRetryMs after its last
// lookup. An address literal resolves to itself, without a lookup.
//
// The caller's thread is the loop's: resolvesTo, takeAnswers and the
// destructor run there; workers only resolve.
class HostResolver {
public:
    static constexpr std::int64_t kKeepMs = 10 * 60 * 1000;
    static constexpr std::int64_t kRetryMs = 5 * 1000;
    // Lookups waiting or running at once; a further question is answered "no".
    static constexpr int kMaxPending = 256;
    static constexpr int kMaxNames = 10000;

    enum class Answer {
        Yes,
        No,
        Pending,  // the answer comes through takeAnswers with the ticket
    };

    explicit HostResolver(int workers = 4);
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    // A descriptor that becomes readable when answers wait for takeAnswers.
    int readyDescriptor() const { return ready_; }

    // Whether `host` resolves to `address` (its port is ignored); `nowMs` is
    // monotonic time.
    Answer resolvesTo(const QByteArray& host, const TcpEndpoint& address, quint64 ticket, std::int64_t nowMs);
    // Hands out the answers of finished lookups: one call per waiting ticket.
    void takeAnswers(std::int64_t nowMs, const std::function<void(quint64 ticket, bool resolves)>& answer);

private:
    struct Known {
        std::vector<TcpEndpoint> addresses;  // ports 0
        std::int64_t firstMs = 0;  // when the oldest kept address was seen
        std::int64_t lookedUpMs = 0;
    };
    struct Waiter {
        quint64 ticket;
        TcpEndpoint address;
    };
    struct Lookup {
        QByteArray host;
        std::vector<TcpEndpoint> addresses;  // filled by the worker
    };

    void work();
    static bool contains(const std::vector<TcpEndpoint>& addresses, TcpEndpoint address);

    int ready_ = -1;  // eventfd
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<QByteArray> queued_;  // names to look up (guarded)
    std::deque<Lookup> done_;  // finished lookups (guarded)

    // Loop thread only.
    QHash<QByteArray, Known> known_;
    QHash<QByteArray, std::vector<Waiter>> waiting_;
};

}  // namespace keldrin::guard

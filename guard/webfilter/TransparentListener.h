#pragma once

#include "guard/webfilter/AccountFilter.h"
#include "guard/webfilter/AccountWebPolicy.h"
#include "guard/webfilter/HostResolver.h"
#include "guard/webfilter/Reactor.h"
#include "guard/webfilter/RelayConnection.h"
#include "guard/webfilter/RelayContext.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace keldrin {
class Clock;
class PeerSocketOwner;
}  // namespace keldrin

namespace keldrin::guard {

class TrafficCounts;

// The transparent listener: accepts the connections the packet filter
// redirects to it, tells whose they are and where they were going, and hands
// each to a RelayConnection. Its policies come over the control channel from
// the guard (PolicyFrameReader frames); it runs until that channel ends (the
// guard is gone) or a termination signal arrives.
//
// A connection is closed at once (reset) when it was not redirected (made
// straight to the listener's own address), when its owner cannot be told, or
// when the owner is not a restricted account. At most maxConnections run at
// once (each holds two sockets and up to two pipes: six descriptors); beyond,
// accepting waits (clients wait in the kernel's queue), and one account may
// hold at most half of them.
//
// Single-threaded apart from the resolver's workers.
class TransparentListener final : public RelayContext {
public:
    using Diagnostics = std::function<void(const QString& line)>;

    // `listening`: bound, listening, non-blocking sockets (owned by the
    // caller); `control`: the read end of the control channel.
    TransparentListener(std::vector<int> listening, int control, TrafficCounts& counts, PeerSocketOwner& owners,
                        HostResolver& resolver, const Clock& clock, Diagnostics diagnostics);
    ~TransparentListener();

    // How many connections may run at once (set from the open-file limit).
    void setMaxConnections(int count) { maxConnections_ = count; }
    // Serves until the control channel ends or `signal` (a signalfd) fires;
    // then writes the traffic counts. Returns the process's exit code.
    int run(int signal);

    // RelayContext.
    Reactor& reactor() override { return reactor_; }
    const AccountFilter* account(uid_t uid) override;
    std::optional<double> monthlyTrafficMB(const AccountFilter& account) override;
    HostResolver::Answer resolvesTo(const QByteArray& host, const TcpEndpoint& address, quint64 ticket) override;
    bool allowsTraffic(uid_t uid, qint64 figure) override;
    void countTraffic(uid_t uid, qint64 figure) override;
    void refused(uid_t uid, const QString& host, const TcpEndpoint& destination, Refusal why) override;
    std::int64_t nowMs() const override;
    qint64 timeOfDayMs() const override;

private:
    struct Callback final : Reactor::Handler {
        explicit Callback(std::function<void()> run) : function(std::move(run)) {}
        void onEvents(std::uint32_t /*events*/) override { function(); }
        std::function<void()> function;
    };

    void acceptFrom(int listening);
    void admit(int client);
    void readControl();
    void applyPolicies(const QList<AccountWebPolicy>& policies);
    void takeResolverAnswers();
    void afterEvents();
    void sweep();
    void flushCounts();
    void setAccepting(bool accepting);

    std::vector<int> listening_;
    int control_;
    TrafficCounts& counts_;
    PeerSocketOwner& owners_;
    HostResolver& resolver_;
    const Clock& clock_;
    Diagnostics diagnostics_;
    Reactor reactor_;
    std::vector<std::unique_ptr<Callback>> callbacks_;
    PolicyFrameReader frames_;
    bool running_ = true;
    int exitCode_ = 0;
    bool accepting_ = false;
    int maxConnections_ = 1024;

    std::unordered_map<uid_t, std::unique_ptr<AccountFilter>> accounts_;
    std::unordered_map<quint64, std::unique_ptr<RelayConnection>> connections_;
    QHash<uid_t, int> perAccount_;  // connections of each account
    std::size_t peakConnections_ = 0;  // since the heap was last trimmed
    quint64 nextId_ = 1;
    QSet<uid_t> overLimit_;  // accounts whose connections end after the current event
    std::int64_t nextSweepMs_ = 0;
    QSet<QString> failing_;  // diagnostics said once until the trouble goes
};

}  // namespace keldrin::guard

/*
 * Runs the listener's single loop: accepted sockets become RelayConnections, while the control
 * channel, the resolver's ready descriptor and an optional signalfd wake the same reactor. After
 * each poll, afterEvents() does the work that may not run inside a connection's event: it resets
 * the connections of accounts over their traffic limit, frees closed ones and resumes accepting.
 * About once a second, sweep() checks deadlines, judges again the connections of accounts with
 * internet hours on, and flushes the traffic counts. The listener also serves each connection's
 * RelayContext calls for filters, traffic figures, resolver lookups and diagnostics.
 */
#include "guard/webfilter/TransparentListener.h"

#include "guard/webfilter/OriginalDestination.h"
#include "guard/webfilter/TrafficCounts.h"
#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"

#include <malloc.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace keldrin::guard {

namespace {

constexpr std::int64_t kSweepMs = 1000;
const QString kCountsTrouble = QStringLiteral("traffic counts");

void resetAndClose(int descriptor)
{
    // A zero linger timeout makes close() reset the connection instead of ending it gracefully.
    const linger abort{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(descriptor);
}

}  // namespace

TransparentListener::TransparentListener(std::vector<int> listening, int control, TrafficCounts& counts,
                                         PeerSocketOwner& owners, HostResolver& resolver, const Clock& clock,
                                         Diagnostics diagnostics)
    : listening_(std::move(listening)),
      control_(control),
      counts_(counts),
      owners_(owners),
      resolver_(resolver),
      clock_(clock),
      diagnostics_(std::move(diagnostics))
{
}

TransparentListener::~TransparentListener()
{
    // Connections are destroyed here, while every other member they can reach through RelayContext
    // still exists.
    connections_.clear();
}

int TransparentListener::run(int signal)
{
    // These callbacks are pushed first, so callbacks_[i] belongs to listening_[i], as setAccepting
    // relies on.
    for (const int descriptor : listening_) {
        callbacks_.push_back(std::make_unique<Callback>([this, descriptor] { acceptFrom(descriptor); }));
    }
    const auto watch = [this](int descriptor, std::function<void()> function) {
        callbacks_.push_back(std::make_unique<Callback>(std::move(function)));
        if (!reactor_.add(descriptor, EPOLLIN, callbacks_.back().get())) {
            diagnostics_(QStringLiteral("cannot watch descriptor %1: %2").arg(descriptor).arg(std::strerror(errno)));
            // Any descriptor that cannot be watched ends the loop with exit code 1 before it
            // starts.
            running_ = false;
            exitCode_ = 1;
        }
    };
    watch(control_, [this] { readControl(); });
    watch(resolver_.readyDescriptor(), [this] { takeResolverAnswers(); });
    if (signal >= 0)
        watch(signal, [this, signal] {
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t read = ::read(signal, &info, sizeof info);
            running_ = false;
        });
    setAccepting(true);

    while (running_) {
        const bool busy = !connections_.empty() || counts_.hasUnwritten();
        std::int64_t wait = -1;
        // When nothing is open and nothing is unwritten, wait stays -1 and the poll blocks until
        // an event. Otherwise it waits until the next sweep, capped at kSweepMs: with the sweep
        // due in 300 ms it polls for 300 ms, and with the sweep overdue it polls for 0.
        if (busy)
            wait = std::max<std::int64_t>(0, nextSweepMs_ - nowMs());
        reactor_.poll(static_cast<int>(std::min<std::int64_t>(wait, kSweepMs)));
        afterEvents();
        if (busy || !connections_.empty())
            sweep();
    }
    // On the way out, every connection is closed and freed before the last flush, so figures
    // counted during these closes are written too.
    for (auto& [id, connection] : connections_)
        connection->close();
    connections_.clear();
    flushCounts();
    return exitCode_;
}

void TransparentListener::setAccepting(bool accepting)
{
    if (accepting == accepting_)
        return;
    accepting_ = accepting;
    for (std::size_t i = 0; i < listening_.size(); ++i) {
        if (accepting)
            reactor_.add(listening_[i], EPOLLIN, callbacks_[i].get());
        else
            reactor_.remove(listening_[i]);
    }
}

void TransparentListener::acceptFrom(int listening)
{
    // Accepts until the socket has nothing left to give (accept4 fails, for example with EAGAIN)
    // or the connection limit is reached.
    while (accepting_ && static_cast<int>(connections_.size()) < maxConnections_) {
        const int client = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            // When descriptors run out, accepting stops instead of spinning on a listening socket
            // that stays readable.
            if (errno == EMFILE || errno == ENFILE)
                setAccepting(false);  // afterEvents tries again once a connection ended
            return;
        }
        admit(client);
    }
    if (static_cast<int>(connections_.size()) >= maxConnections_)
        setAccepting(false);
}

void TransparentListener::admit(int client)
{
    const std::optional<TcpConnectionEnds> ends = TcpConnectionEnds::ofSocket(client);
    const std::optional<TcpEndpoint> destination = originalDestination(client);
    // A connection addressed to the listener itself was not redirected: it
    // names no destination, and nobody may use the listener as a proxy.
    if (!ends || !destination || *destination == ends->local) {
        resetAndClose(client);
        return;
    }
    // The client's socket: its own end is the peer's, its peer the destination.
    const std::optional<uid_t> owner = owners_.ownerOfPeer(TcpConnectionEnds{*destination, ends->peer});
    // The account limit is half of maxConnections_, for example 512 of 1024. A connection from an
    // account with no filter is reset as well.
    if (!owner || !accounts_.contains(*owner) || perAccount_.value(*owner) >= maxConnections_ / 2) {
        resetAndClose(client);
        return;
    }
    const quint64 id = nextId_++;
    auto connection = std::make_unique<RelayConnection>(*this, id, client, *destination, *owner);
    RelayConnection* relay = connection.get();
    // The connection is stored and counted before start(). A connection that fails to start is
    // already closed, and afterEvents frees it and lowers the count.
    connections_.emplace(id, std::move(connection));
    ++perAccount_[*owner];
    if (relay->start())
        relay->checkDeadline(nowMs());
}

void TransparentListener::readControl()
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(control_, buffer, sizeof buffer);
        if (count > 0) {
            frames_.append(QByteArrayView(buffer, count));
            continue;
        }
        // Only EAGAIN or EINTR stops reading while staying open. End of file and every other error
        // end the listener.
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        // The guard closed the channel, or ended: so does the listener.
        running_ = false;
        reactor_.remove(control_);
        return;
    }
    QString error;
    // Frames are handled only after everything readable has been appended. Each complete frame
    // replaces all policies, and a malformed stream ends the listener with exit code 1.
    while (const std::optional<QList<AccountWebPolicy>> policies = frames_.next(&error))
        applyPolicies(*policies);
    if (!error.isEmpty()) {
        diagnostics_(QStringLiteral("control channel: %1").arg(error));
        running_ = false;
        exitCode_ = 1;
    }
}

void TransparentListener::applyPolicies(const QList<AccountWebPolicy>& policies)
{
    // Accounts missing from the new list lose their filter, so account() returns nullptr for them.
    accounts_.clear();
    for (const AccountWebPolicy& policy : policies)
        accounts_[policy.uid] = std::make_unique<AccountFilter>(policy);
    // What a changed policy no longer allows ends now, not at the connection's end.
    for (auto& [id, connection] : connections_)
        connection->judgeAgain();
    diagnostics_(QStringLiteral("policies of %1 accounts in force").arg(accounts_.size()));
}

void TransparentListener::takeResolverAnswers()
{
    resolver_.takeAnswers(nowMs(), [this](quint64 ticket, bool resolves) {
        const auto found = connections_.find(ticket);
        // The ticket is the connection's id, and an answer for a connection already freed is
        // dropped.
        if (found != connections_.end())
            found->second->resolved(resolves);
    });
}

// Work that must not run while a connection is in the middle of an event:
// ending the connections of an account over its limit, freeing the closed ones.
void TransparentListener::afterEvents()
{
    if (!overLimit_.isEmpty()) {
        for (auto& [id, connection] : connections_) {
            if (overLimit_.contains(connection->uid()))
                connection->close(true);
        }
        overLimit_.clear();
    }
    std::erase_if(connections_, [this](const auto& entry) {
        if (!entry.second->isClosed())
            return false;
        // perAccount_ entries that reach zero are removed, so the hash holds only accounts with
        // open connections.
        if (--perAccount_[entry.second->uid()] == 0)
            perAccount_.remove(entry.second->uid());
        return true;
    });
    if (!accepting_ && static_cast<int>(connections_.size()) < maxConnections_)
        setAccepting(true);
    // Once the connections fell to half their peak, the heap they used goes
    // back to the system.
    const std::size_t open = connections_.size();
    peakConnections_ = std::max(peakConnections_, open);
    // For example, a peak of 40 with 20 open trims the heap, but a peak of 20 with 10 open does
    // not, because the drop of 10 is under 16.
    if (peakConnections_ >= open * 2 && peakConnections_ - open >= 16) {
        ::malloc_trim(0);
        peakConnections_ = open;
    }
}

void TransparentListener::sweep()
{
    const std::int64_t now = nowMs();
    // sweep() may be called on every loop turn, but it does its work at most once per kSweepMs.
    if (now < nextSweepMs_)
        return;
    nextSweepMs_ = now + kSweepMs;
    for (auto& [id, connection] : connections_) {
        connection->checkDeadline(now);
        // Internet hours end while connections run.
        const AccountFilter* filter = account(connection->uid());
        if (filter && filter->policy().internetHoursOn)
            connection->judgeAgain();
    }
    // Connections closed by this sweep's deadline checks and judgements are freed here, not at the
    // next event.
    afterEvents();
    flushCounts();
}

void TransparentListener::flushCounts()
{
    try {
        counts_.flush();
        // A read failure and a write failure share one entry, so one line reports the trouble and
        // one line reports its end.
        if (failing_.remove(kCountsTrouble))
            diagnostics_(QStringLiteral("traffic counts written again"));
    } catch (const DatabaseError& error) {
        if (!failing_.contains(kCountsTrouble)) {
            failing_.insert(kCountsTrouble);
            diagnostics_(QStringLiteral("traffic counts cannot be written: %1").arg(QString::fromUtf8(error.what())));
        }
    }
}

const AccountFilter* TransparentListener::account(uid_t uid)
{
    const auto found = accounts_.find(uid);
    return found == accounts_.end() ? nullptr : found->second.get();
}

std::optional<double> TransparentListener::monthlyTrafficMB(const AccountFilter& account)
{
    try {
        // The stored figure is divided by 1024 twice: 5,242,880 gives 5.0 MB.
        return static_cast<double>(counts_.monthFigure(account.policy().name)) / 1024.0 / 1024.0;
    } catch (const DatabaseError& error) {
        if (!failing_.contains(kCountsTrouble)) {
            failing_.insert(kCountsTrouble);
            diagnostics_(QStringLiteral("traffic counts cannot be read: %1").arg(QString::fromUtf8(error.what())));
        }
        return std::nullopt;
    }
}

HostResolver::Answer TransparentListener::resolvesTo(const QByteArray& host, const TcpEndpoint& address, quint64 ticket)
{
    return resolver_.resolvesTo(host, address, ticket, nowMs());
}

bool TransparentListener::allowsTraffic(uid_t uid, qint64 figure)
{
    const AccountFilter* filter = account(uid);
    if (filter == nullptr || !filter->trafficLimitOn())
        return true;
    // An account already marked over its limit is refused without reading its figure again.
    if (overLimit_.contains(uid))
        return false;
    const std::optional<double> month = monthlyTrafficMB(*filter);
    // The chunk is added before the check: 99.5 MB this month plus a figure of 1,048,576 is judged
    // as 100.5 MB. A month that cannot be read falls through to a refusal.
    if (month && !filter->overTrafficLimit(*month + static_cast<double>(figure) / 1024.0 / 1024.0))
        return true;
    overLimit_.insert(uid);
    diagnostics_(QStringLiteral("%1: blocked 1: the month's traffic reached the limit").arg(filter->policy().name));
    return false;
}

void TransparentListener::countTraffic(uid_t uid, qint64 figure)
{
    if (const AccountFilter* filter = account(uid))
        counts_.add(filter->policy().name, figure);
}

void TransparentListener::refused(uid_t uid, const QString& host, const TcpEndpoint& destination, Refusal why)
{
    const AccountFilter* filter = account(uid);
    // An account without a filter is named by its uid number, and an empty host is shown as "-".
    const QString name = filter ? filter->policy().name : QString::number(uid);
    diagnostics_(QStringLiteral("%1: refused %2 at %3 port %4: %5")
                     .arg(name, host.isEmpty() ? QStringLiteral("-") : host, addressText(destination))
                     .arg(destination.port)
                     .arg(refusalText(why)));
}

std::int64_t TransparentListener::nowMs() const
{
    return clock_.monotonicMs();
}

qint64 TransparentListener::timeOfDayMs() const
{
    return clock_.now().timePart().totalMilliseconds();
}

}  // namespace keldrin::guard

#pragma once

#include "guard/webfilter/AccountFilter.h"
#include "guard/webfilter/HostResolver.h"

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace keldrin::guard {

class Reactor;

// What a relayed connection asks of the listener that owns it. All on the
// listener's loop.
class RelayContext {
public:
    virtual Reactor& reactor() = 0;
    // The account's filter; nullptr when the account is no longer restricted.
    virtual const AccountFilter* account(uid_t uid) = 0;
    // The account's traffic this month in MB as the limit counts it; nullopt
    // when it cannot be read.
    virtual std::optional<double> monthlyTrafficMB(const AccountFilter& account) = 0;
    virtual HostResolver::Answer resolvesTo(const QByteArray& host, const TcpEndpoint& address, quint64 ticket) = 0;
    // Whether a chunk of this figure may still reach the account: false when
    // it would bring the month's traffic to the limit (or the month's traffic
    // cannot be read). The listener then ends the account's other connections
    // after the current event; the caller ends its own.
    virtual bool allowsTraffic(uid_t uid, qint64 figure) = 0;
    // Counts a traffic figure for the account.
    virtual void countTraffic(uid_t uid, qint64 figure) = 0;
    // A diagnostic line for a refused connection or request.
    virtual void refused(uid_t uid, const QString& host, const TcpEndpoint& destination, Refusal why) = 0;
    virtual std::int64_t nowMs() const = 0;  // monotonic
    virtual qint64 timeOfDayMs() const = 0;  // local wall time since midnight

protected:
    ~RelayContext() = default;
};

}  // namespace keldrin::guard

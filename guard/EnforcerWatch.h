#pragma once

#include "platform/os/LoginManager.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

class EnforcerLauncher;
class GuardEvents;
class SessionRequests;

// Sees that every graphical session of a restricted account has its enforcer.
// A session whose last check with a live enforcer (see EnforcerPresence) lies
// kMissingMs back (gone, stopped, never started) is asked to lock (again at
// every check, see SessionRequests), and the enforcer is started in it (again
// every kStartRepeatMs while none is back). It stays asked to lock until an
// enforcer is live; kEndMs after the first lock request with none back, the
// session is ended (logind TerminateSession), since a lock holds only where a
// screen locker answers and the guard cannot tell a real lock from a claimed
// one. Every step is written to the event log.
class EnforcerWatch {
public:
    static constexpr std::int64_t kMissingMs = 10000;
    static constexpr std::int64_t kEndMs = 60000;
    static constexpr std::int64_t kStartRepeatMs = 10000;

    // All references outlive this object.
    EnforcerWatch(const Clock& clock, SessionRequests& requests, GuardEvents& events, EnforcerLauncher& launcher);

    // One check of a restricted graphical session.
    void check(const LoginSession& session, bool enforcerLive);
    // Forgets every session but `sessionIds` (gone, or freed).
    void keepOnly(const QSet<QString>& sessionIds);

    // Whether the session is held for want of an enforcer (asked to lock).
    bool holds(const QString& sessionId) const;

private:
    struct Watch {
        std::int64_t lastLiveMs = 0;
        std::optional<std::int64_t> firstLockMs;
        std::optional<std::int64_t> lastStartMs;
        bool ended = false;
    };

    void startEnforcer(const LoginSession& session);

    const Clock& clock_;
    SessionRequests& requests_;
    GuardEvents& events_;
    EnforcerLauncher& launcher_;
    QHash<QString, Watch> watches_;
};

}  // namespace keldrin::guard

#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>

namespace keldrin {
class Clock;
class LoginManager;
}

namespace keldrin::guard {

class GuardDiagnostics;

// The guard's requests on sessions, repeated while they are wanted but not more
// often than their interval: several rules may ask for a session's lock in the
// same second and logind gets one request. A refused request is reported once
// per session and kind until one is accepted.
class SessionRequests {
public:
    static constexpr std::int64_t kLockRepeatMs = 5000;
    static constexpr std::int64_t kTerminateRepeatMs = 10000;

    // All references outlive this object.
    SessionRequests(const Clock& clock, LoginManager& login, GuardDiagnostics& diagnostics);

    // Asks logind to lock the session unless a lock was asked for within kLockRepeatMs.
    void lock(const QString& sessionId);
    // Asks logind to end the session unless that was asked for within kTerminateRepeatMs.
    void terminate(const QString& sessionId);
    // Forgets every session but `sessionIds` (gone, or freed), so a session
    // held again is asked at once.
    void keepOnly(const QSet<QString>& sessionIds);

private:
    struct Sent {
        std::int64_t lockMs = 0;
        bool locked = false;
        std::int64_t terminateMs = 0;
        bool terminated = false;
    };

    const Clock& clock_;
    LoginManager& login_;
    GuardDiagnostics& diagnostics_;
    QHash<QString, Sent> sent_;
};

}  // namespace keldrin::guard

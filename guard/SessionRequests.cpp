/*
 * Limits how often lock and end requests reach a session. Each call first stamps the session's
 * record in sent_, then hands the request to LoginManager, and the reply callback reports success
 * or refusal to the diagnostics under a source naming the kind and the session. keepOnly drops
 * records, so a session that comes back starts with no stamp.
 */
#include "guard/SessionRequests.h"

#include "guard/GuardDiagnostics.h"
#include "platform/Clock.h"
#include "platform/os/LoginManager.h"

namespace keldrin::guard {

SessionRequests::SessionRequests(const Clock& clock, LoginManager& login, GuardDiagnostics& diagnostics)
    : clock_(clock), login_(login), diagnostics_(diagnostics)
{}

void SessionRequests::lock(const QString& sessionId)
{
    const std::int64_t now = clock_.monotonicMs();
    // operator[] makes a zeroed record for an unknown session, so its first lock always goes out.
    Sent& sent = sent_[sessionId];
    if (sent.locked && now - sent.lockMs < kLockRepeatMs)
        return;
    // The stamp is set before any reply, so even a refused lock waits kLockRepeatMs before it is
    // asked again.
    sent.locked = true;
    sent.lockMs = now;
    const QString source = QStringLiteral("lock ") + sessionId;
    login_.lockSession(sessionId, [this, source, sessionId](bool accepted, const QString& error) {
        if (accepted)
            diagnostics_.succeeded(source);
        else
            diagnostics_.reportOnce(source, QStringLiteral("logind refused to lock session %1: %2").arg(sessionId, error));
    });
}

void SessionRequests::terminate(const QString& sessionId)
{
    const std::int64_t now = clock_.monotonicMs();
    Sent& sent = sent_[sessionId];
    if (sent.terminated && now - sent.terminateMs < kTerminateRepeatMs)
        return;
    sent.terminated = true;
    sent.terminateMs = now;
    const QString source = QStringLiteral("terminate ") + sessionId;
    login_.terminateSession(sessionId, [this, source, sessionId](bool accepted, const QString& error) {
        if (accepted)
            diagnostics_.succeeded(source);
        else
            diagnostics_.reportOnce(source, QStringLiteral("logind refused to end session %1: %2").arg(sessionId, error));
    });
}

void SessionRequests::keepOnly(const QSet<QString>& sessionIds)
{
    for (auto it = sent_.begin(); it != sent_.end();)
        it = sessionIds.contains(it.key()) ? std::next(it) : sent_.erase(it);
}

}  // namespace keldrin::guard

/*
 * Follows, per session, how long no live enforcer has been seen, and escalates from lock requests
 * with repeated enforcer starts to ending the session. check runs for each session on each check,
 * with the presence result; keepOnly drops the watches of sessions that are gone. A watch holds
 * the last time an enforcer was live, when locking began, the last start attempt and whether the
 * session was ended.
 */
#include "guard/EnforcerWatch.h"

#include "guard/EnforcerLauncher.h"
#include "guard/GuardEvents.h"
#include "guard/SessionRequests.h"
#include "platform/Clock.h"

namespace keldrin::guard {

EnforcerWatch::EnforcerWatch(const Clock& clock, SessionRequests& requests, GuardEvents& events,
                             EnforcerLauncher& launcher)
    : clock_(clock), requests_(requests), events_(events), launcher_(launcher)
{}

void EnforcerWatch::check(const LoginSession& session, bool enforcerLive)
{
    const std::int64_t now = clock_.monotonicMs();
    auto found = watches_.find(session.id);
    if (found == watches_.end())
        found = watches_.insert(session.id, Watch{now, {}, {}, false});
    Watch& watch = *found;

    if (enforcerLive) {
        // kEnforcerBack is recorded only when locking had begun and the session had not been
        // ended.
        if (watch.firstLockMs && !watch.ended)
            events_.record(session.userName, session.id, GuardEvents::kEnforcerBack,
                           QStringLiteral("the session is no longer held"));
        // Any live sighting resets the watch completely, including ended, so a later absence
        // starts over with a new grace period.
        watch = Watch{now, {}, {}, false};
        return;
    }
    if (now - watch.lastLiveMs < kMissingMs)
        return;
    // Once ended, the session is asked to terminate again at every check until an enforcer is live
    // or the watch is dropped.
    if (watch.ended) {
        requests_.terminate(session.id);
        return;
    }
    if (!watch.firstLockMs) {
        watch.firstLockMs = now;
        events_.record(session.userName, session.id, GuardEvents::kEnforcerMissing,
                       QStringLiteral("no live enforcer for %1 s: the session is asked to lock").arg(kMissingMs / 1000));
    }
    // Measured from the first lock request, not from the last live sighting. The session ends at
    // the first check at or after firstLockMs + kEndMs.
    if (now - *watch.firstLockMs >= kEndMs) {
        watch.ended = true;
        events_.record(session.userName, session.id, GuardEvents::kSessionEnded,
                       QStringLiteral("no enforcer came back within %1 s of the lock").arg(kEndMs / 1000));
        requests_.terminate(session.id);
        return;
    }
    requests_.lock(session.id);
    // While locked, starts are tried at the first lock and then at most once per kStartRepeatMs.
    if (!watch.lastStartMs || now - *watch.lastStartMs >= kStartRepeatMs) {
        watch.lastStartMs = now;
        startEnforcer(session);
    }
}

void EnforcerWatch::startEnforcer(const LoginSession& session)
{
    const QString account = session.userName;
    const QString id = session.id;
    // The name and id are copied into the callback because `done` may run later from the event
    // loop, when `session` no longer exists.
    launcher_.start(session, [this, account, id](bool started, const QString& detail) {
        events_.record(account, id, started ? GuardEvents::kEnforcerStarted : GuardEvents::kEnforcerNotStarted, detail);
    });
}

void EnforcerWatch::keepOnly(const QSet<QString>& sessionIds)
{
    for (auto it = watches_.begin(); it != watches_.end();)
        it = sessionIds.contains(it.key()) ? std::next(it) : watches_.erase(it);
}

bool EnforcerWatch::holds(const QString& sessionId) const
{
    const auto found = watches_.find(sessionId);
    return found != watches_.end() && found->firstLockMs.has_value();
}

}  // namespace keldrin::guard

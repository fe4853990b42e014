/*
 * Turns an account's stop reason into lock and end requests. check keeps a Stop per stopped
 * account in stops_, logs the start and end of each stretch, asks SessionRequests to lock every
 * session on each call and, at most once per kGraceMs and only with a session in front, calls
 * carryOutEndAction. That chooses ending the sessions, a power request to LoginManager or nothing
 * beyond locking, from the account's Actions and from how many end actions the stretch has had.
 */
#include "guard/TimeEnforcement.h"

#include "guard/GuardEvents.h"
#include "guard/ProfilePolicies.h"
#include "guard/SessionRequests.h"
#include "platform/Clock.h"
#include "shared/timerules/TimeRules.h"

#include <algorithm>

namespace keldrin::guard {

using timerules::EndAction;

QString describeStopReason(StopReason reason)
{
    switch (reason) {
    case StopReason::None:
        return QStringLiteral("nothing");
    case StopReason::ForbiddenHour:
        return QStringLiteral("the schedule forbids this hour");
    case StopReason::DailyTotal:
        return QStringLiteral("the day's total is used up");
    case StopReason::WeeklyTotal:
        return QStringLiteral("the week's total is used up");
    }
    return {};
}

namespace {

QString describeAction(EndAction action)
{
    switch (action) {
    case EndAction::LogOff:
        return QStringLiteral("log off");
    case EndAction::Restart:
        return QStringLiteral("restart");
    case EndAction::ShutDown:
        return QStringLiteral("shut down");
    case EndAction::Suspend:
        return QStringLiteral("suspend");
    case EndAction::Lock:
        return QStringLiteral("lock");
    }
    return {};
}

LoginManager::PowerAction powerActionOf(EndAction action)
{
    // Only restart, shut down and suspend reach this call, so every other value maps to Suspend.
    return action == EndAction::Restart    ? LoginManager::PowerAction::Reboot
           : action == EndAction::ShutDown ? LoginManager::PowerAction::PowerOff
                                           : LoginManager::PowerAction::Suspend;
}

}  // namespace

TimeEnforcement::TimeEnforcement(const Clock& clock, LoginManager& login, SessionRequests& requests,
                                 GuardEvents& events)
    : clock_(clock), login_(login), requests_(requests), events_(events)
{}

void TimeEnforcement::check(const QString& account, const AccountPolicy& policy, StopReason reason,
                            const QList<LoginSession>& sessions)
{
    const std::int64_t now = clock_.monotonicMs();
    if (reason == StopReason::None) {
        // remove returns how many entries it dropped, so a stretch's end is logged only for an
        // account that had one.
        if (stops_.remove(account) > 0)
            events_.record(account, {}, GuardEvents::kTimeStopEnded, {});
        return;
    }
    auto found = stops_.find(account);
    if (found == stops_.end()) {
        // lastStepMs starts at now, so the first end action waits kGraceMs: stopped at 10000 ms,
        // the first action comes at 130000 ms or later.
        found = stops_.insert(account, Stop{reason, now, 0});
        events_.record(account, {}, GuardEvents::kTimeStop,
                       describeStopReason(reason) + QStringLiteral("; the sessions are asked to lock"));
    }
    // A running stretch keeps its start and its count but takes the latest reason, e.g. a
    // forbidden hour that turns into a used-up daily total.
    found->reason = reason;
    for (const LoginSession& session : sessions)
        requests_.lock(session.id);

    const bool inFront = std::any_of(sessions.begin(), sessions.end(), [](const LoginSession& s) { return s.active; });
    // Without a session in front lastStepMs stays put, so the action follows at the first check
    // that sees one.
    if (inFront && now - found->lastStepMs >= kGraceMs) {
        found->lastStepMs = now;
        // The count rises before the call: the first action sees 1, and any later step sees 2 or
        // more and ends the sessions.
        ++found->actions;
        carryOutEndAction(account, policy, *found, sessions);
    }
}

void TimeEnforcement::carryOutEndAction(const QString& account, const AccountPolicy& policy, Stop& stop,
                                        const QList<LoginSession>& sessions)
{
    const std::optional<EndAction> action = timerules::endActionOf(policy.user);
    if (!action) {
        endSessions(account, sessions,
                    QStringLiteral("no end action can be carried out (Actions is '%1')").arg(policy.user.actions));
        return;
    }
    if (*action == EndAction::Lock) {
        events_.record(account, {}, GuardEvents::kEndAction, QStringLiteral("lock: the sessions stay asked to lock"));
        return;
    }
    if (stop.actions > 1) {
        endSessions(account, sessions, describeStopReason(stop.reason) + QStringLiteral(" still after the end action"));
        return;
    }
    if (*action == EndAction::LogOff) {
        endSessions(account, sessions, QStringLiteral("end action log off"));
        return;
    }
    events_.record(account, {}, GuardEvents::kEndAction, describeAction(*action));
    // The lambda copies account, sessions and action, so they stay valid when the reply arrives
    // after check has returned.
    login_.requestPower(powerActionOf(*action), [this, account, sessions, action](bool accepted, const QString& error) {
        if (accepted)
            return;
        events_.record(account, {}, GuardEvents::kRequestRefused,
                       QStringLiteral("%1 refused: %2").arg(describeAction(*action), error));
        endSessions(account, sessions, QStringLiteral("the end action cannot be carried out"));
    });
}

void TimeEnforcement::endSessions(const QString& account, const QList<LoginSession>& sessions, const QString& why)
{
    for (const LoginSession& session : sessions) {
        events_.record(account, session.id, GuardEvents::kSessionEnded, why);
        requests_.terminate(session.id);
    }
}

void TimeEnforcement::keepOnly(const QSet<QString>& accounts)
{
    for (auto it = stops_.begin(); it != stops_.end();)
        it = accounts.contains(it.key()) ? std::next(it) : stops_.erase(it);
}

}  // namespace keldrin::guard

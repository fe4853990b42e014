#pragma once

#include "platform/os/LoginManager.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

struct AccountPolicy;
class GuardEvents;
class SessionRequests;

// What stops an account from working now.
enum class StopReason {
    None,
    ForbiddenHour,  // the schedule forbids the hour
    DailyTotal,  // the day's total is used up
    WeeklyTotal,  // the week's total is used up
};
QString describeStopReason(StopReason reason);

// Holds a restricted account to its time rules through logind. While a rule
// stops the account, each of its graphical sessions is asked to lock (again
// every SessionRequests::kLockRepeatMs: the account can unlock, and a lock
// holds only where a screen locker answers). kGraceMs after the first lock
// request, and again every kGraceMs while the rule still holds, the
// account's end action (Actions) is carried out, but only while one of its
// sessions is in front on its seat, so a session in the background never
// restarts or powers off the machine under another account:
//   - log off: each session is ended (TerminateSession);
//   - restart, shut down, suspend: asked of logind; when logind refuses, each
//     session is ended;
//   - lock: the sessions stay asked to lock;
//   - no valid action (Actions is no number of these): each session is ended.
// When the rule still holds one grace later (the action did not end the
// stretch: a suspended machine woken again, a restart that never came), each
// session is ended, except with the action lock. Nothing here rests on
// LockedHint. Every step is written to the event log.
class TimeEnforcement {
public:
    static constexpr std::int64_t kGraceMs = 120000;

    // All references outlive this object.
    TimeEnforcement(const Clock& clock, LoginManager& login, SessionRequests& requests, GuardEvents& events);

    // One check of a restricted account with its graphical sessions.
    void check(const QString& account, const AccountPolicy& policy, StopReason reason,
               const QList<LoginSession>& sessions);
    // Forgets every account but `accounts` (freed, or without sessions).
    void keepOnly(const QSet<QString>& accounts);

private:
    struct Stop {
        StopReason reason = StopReason::None;
        std::int64_t lastStepMs = 0;  // the first lock request, then each end action
        int actions = 0;  // end actions carried out in this stretch
    };

    void carryOutEndAction(const QString& account, const AccountPolicy& policy, Stop& stop,
                           const QList<LoginSession>& sessions);
    void endSessions(const QString& account, const QList<LoginSession>& sessions, const QString& why);

    const Clock& clock_;
    LoginManager& login_;
    SessionRequests& requests_;
    GuardEvents& events_;
    QHash<QString, Stop> stops_;
};

}  // namespace keldrin::guard

#pragma once

#include <QString>

#include <stdexcept>

namespace keldrin {
class Session;
}

namespace keldrin::enforcer {

class ActiveUser;
class Desktop;
class DiagnosticLog;
struct Policy;

// A policy value the enforcer cannot convert (a non-numeric Actions).
class PolicyValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The end actions the time checks apply when the user must stop:
//   1 log off, 2 restart, 3 shut down, 4 suspend, 5 lock the session,
//   6 show the lock window; any other code does nothing.
// Two gates come first: nothing is done while the user's desktop cannot take
// input (the session is locked or not the active one), and nothing is done in
// the instance of an account that is not the active user. The checks call this
// every 1 or 2 seconds while the user must stop, so a lock is repeated as soon
// as the session is unlocked again, and a log-off or shutdown is requested again
// until it has taken effect.
//
// The lock window's buttons come here too and pass the same gates. Each action
// carried out or refused writes a diagnostic line; a line equal to the previous
// end-action line is not written again, so a repeated action does not fill the log.
class EndActions {
public:
    static constexpr int kRestart = 2;
    static constexpr int kShutDown = 3;
    static constexpr int kLockSession = 5;
    static constexpr int kShowLockWindow = 6;

    // The action the policy gives for a stop: the lock window when ShowMess is
    // on, otherwise the chosen action (Actions, counted from 0) + 1. Throws
    // PolicyValueError when Actions is not a decimal number: the check that asked
    // ends with no action.
    static int stopActionOf(const Policy& policy);

    // All references outlive this object. The lock window shows the policy's
    // CustMess and counts down its LongBreak.
    EndActions(Session& session, const ActiveUser& user, Desktop& desktop, const Policy& policy, DiagnosticLog& log);

    // Carries out the action of `code` behind the two gates. A failing request
    // to the system is written to the diagnostic log and otherwise ignored: the
    // next check tries again.
    void PerformEndAction(int code);

    // Whether the user's desktop can take input now (not locked, the active session).
    bool CanReachDefaultDesktop() const;

private:
    void note(const QString& line);

    Session& session_;
    const ActiveUser& user_;
    Desktop& desktop_;
    const Policy& policy_;
    DiagnosticLog& log_;
};

}  // namespace keldrin::enforcer

#pragma once

#include "enforcer/core/Desktop.h"
#include "platform/os/Session.h"

#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

namespace keldrin::enforcer {

class ActiveUser;
class DiagnosticLog;
struct Policy;

// A policy value the enforcer cannot convert (a non-numeric Actions).
class PolicyValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why the account must stop now, as the check that found it says, and for how
// long (nothing where nothing ends today).
struct StopReason {
    QString text;
    std::optional<int> secondsLeft;
};

// The checks that can hold the account off; each says at every run whether it does.
enum class StopSource {
    Schedule,
    Break,
    DailyTotal,
    WeeklyTotal,
};

// The end actions the time checks apply when the user must stop:
//   1 log off, 2 restart, 3 shut down, 4 suspend, 5 lock the session,
//   6 show the lock window; any other code does nothing.
// Two gates come first: nothing is done while this session is not the one in
// front on its seat, and nothing is done in the instance of an account that is
// not the active user. No gate rests on what the account can set (the
// session's locked hint): the checks call this every 1 or 2 seconds while the
// user must stop, so a lock is requested again at every check (harmless on a
// locked session), and a log-off or shutdown is requested again until it has
// taken effect.
//
// Failing closed: the lock window holds the account whenever an action cannot
// be seen to work. A lock of the session always comes with the lock window
// (logind takes a lock even where no screen locker listens, and nothing the
// account cannot fake tells whether one did); a request the system refuses, or
// does not answer, or that cannot be sent brings the lock window up with the
// reason of the stop, and is reported once on the diagnostic log.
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

    // The reasons the checks give.
    static inline const QString kBreakReason = QStringLiteral("Compulsory break");
    static inline const QString kScheduleReason = QStringLiteral("Outside the allowed hours");
    static inline const QString kDailyTotalReason = QStringLiteral("Today's time is used up");
    static inline const QString kWeeklyTotalReason = QStringLiteral("This week's time is used up");

    // The action the policy gives for a stop: the lock window when ShowMess is
    // on, otherwise the chosen action (Actions, counted from 0) + 1. Throws
    // PolicyValueError when Actions is not a decimal number: the check that asked
    // ends with no action.
    static int stopActionOf(const Policy& policy);

    // All references outlive this object; the session's failed requests come here.
    // The lock window shows the policy's CustMess.
    EndActions(Session& session, const ActiveUser& user, Desktop& desktop, const Policy& policy, DiagnosticLog& log);
    ~EndActions();
    EndActions(const EndActions&) = delete;
    EndActions& operator=(const EndActions&) = delete;

    // A check's stop: carries out the action of `code` behind the two gates, the
    // lock window (when it comes up) saying `reason`.
    void PerformEndAction(int code, const StopReason& reason);
    // A button of the lock window: as above, with the reason of the last stop;
    // a lock asked for here does not bring the lock window back (the user
    // closed it to change user).
    void PerformEndAction(int code);

    // Whether `source` holds the account off now. When the last source lets go,
    // the lock window is hidden (a window counting down hides itself anyway).
    void setStopHolds(StopSource source, bool holds);

    // Whether the user's desktop can take input now: this session is in front
    // on its seat (true when the system cannot tell).
    bool CanReachDefaultDesktop() const;

private:
    void perform(int code, bool fromCheck);
    void failClosed(const QString& what);
    void showLockWindow();
    void note(const QString& line);

    Session& session_;
    const ActiveUser& user_;
    Desktop& desktop_;
    const Policy& policy_;
    DiagnosticLog& log_;
    StopReason lastReason_;
    std::array<bool, 4> holds_{};
};

}  // namespace keldrin::enforcer

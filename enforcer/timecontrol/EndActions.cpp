/*
 * Carries out the time checks' end actions. Codes 1 to 5 go through a table to Session requests,
 * and code 6 shows the lock window. perform gates each action on the session being in front and
 * the user being active, and writes a diagnostic line for each outcome. It falls back to the lock
 * window when a request cannot be sent or the session reports it failed. The four checks' stop
 * holds decide when that window is hidden again.
 */
#include "enforcer/timecontrol/EndActions.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/Policy.h"
#include "shared/TextHelpers.h"

#include <algorithm>

namespace keldrin::enforcer {

namespace {

// One table row: the code, the request a failure report names, the log wording and the Session
// member that sends it.
struct Action {
    int code;
    SessionRequest request;
    const char* description;
    bool (Session::*send)();
};

constexpr Action kSessionActions[] = {
    {1, SessionRequest::LogOff, "log the user off", &Session::logOff},
    {2, SessionRequest::Reboot, "restart the computer", &Session::reboot},
    {3, SessionRequest::PowerOff, "shut the computer down", &Session::powerOff},
    {4, SessionRequest::Suspend, "suspend the computer", &Session::suspend},
    {5, SessionRequest::Lock, "lock the session", &Session::lock},
};

// One key for every failure, so the failure is logged once until setStopHolds forgets the key.
const QString kFailedKey = QStringLiteral("end action failed");

QString prefix(int code)
{
    return QStringLiteral("end action %1").arg(code);
}

}  // namespace

EndActions::EndActions(Session& session, const ActiveUser& user, Desktop& desktop, const Policy& policy,
                       DiagnosticLog& log)
    : session_(session), user_(user), desktop_(desktop), policy_(policy), log_(log)
{
    // A failed request is matched to its row by SessionRequest to name its code and wording.
    session_.setRequestFailedHandler([this](SessionRequest request, const QString& error) {
        for (const Action& action : kSessionActions)
            if (action.request == request)
                failClosed(prefix(action.code) + QStringLiteral(" (") + QLatin1String(action.description)
                           + QStringLiteral(") was refused: ") + error);
    });
}

EndActions::~EndActions()
{
    // The handler captures this, so it is cleared before this object goes away.
    session_.setRequestFailedHandler({});
}

bool EndActions::CanReachDefaultDesktop() const
{
    // An unknown answer counts as in front, so the gate blocks nothing when the system cannot
    // tell.
    return session_.isInFront().value_or(true);
}

int EndActions::stopActionOf(const Policy& policy)
{
    if (policy.user.showMess)
        return kShowLockWindow;
    // The trimmed text must be decimal: " 2 " gives 3, a shutdown; "x" throws.
    const std::optional<int> index = parseDecimalDigits(policy.user.actions.trimmed());
    if (!index)
        throw PolicyValueError(QStringLiteral("Actions is not a number: '%1'").arg(policy.user.actions).toStdString());
    return *index + 1;
}

void EndActions::PerformEndAction(int code, const StopReason& reason)
{
    // Stored before the gates, so a later button press or failure report shows this reason even
    // when this action was not taken.
    lastReason_ = reason;
    perform(code, true);
}

void EndActions::PerformEndAction(int code)
{
    perform(code, false);
}

void EndActions::perform(int code, bool fromCheck)
{
    // Both gates apply to every code, the lock window included.
    if (!CanReachDefaultDesktop()) {
        note(prefix(code) + QStringLiteral(" not taken: the session is not the one in front"));
        return;
    }
    if (!user_.isActive()) {
        note(prefix(code) + QStringLiteral(" not taken: not the active user"));
        return;
    }
    if (code == kShowLockWindow) {
        note(prefix(code) + QStringLiteral(": show the lock window"));
        showLockWindow();
        return;
    }
    for (const Action& action : kSessionActions) {
        if (action.code != code)
            continue;
        // Calls the row's member on session_; false means the request could not be handed over.
        const bool handedOver = (session_.*action.send)();
        note(prefix(code) + QStringLiteral(": ") + QLatin1String(action.description)
             + (handedOver ? QString() : QStringLiteral(" (the request cannot be sent)")));
        // A request not handed over fails closed; a session lock from a check also shows the lock
        // window, while one from the window's button does not.
        if (!handedOver)
            failClosed(prefix(code) + QStringLiteral(" (") + QLatin1String(action.description)
                       + QStringLiteral(") cannot be sent"));
        else if (code == kLockSession && fromCheck)
            showLockWindow();
        return;
    }
    // Codes outside 1 to 6, such as 0 or 7, only leave this line.
    note(prefix(code) + QStringLiteral(": no such action"));
}

void EndActions::failClosed(const QString& what)
{
    log_.addOnce(kFailedKey, what + QStringLiteral("; the lock window holds the account"));
    // The same gates as perform: no window for a session out of front or an inactive user.
    if (CanReachDefaultDesktop() && user_.isActive())
        showLockWindow();
}

void EndActions::showLockWindow()
{
    desktop_.showLockWindow(LockNotice{policy_.user.custMess, lastReason_.text, lastReason_.secondsLeft});
}

void EndActions::setStopHolds(StopSource source, bool holds)
{
    // Compares before and after, so only the change from some hold to none hides the window and
    // forgets the failure; holding again or staying free does nothing.
    const bool held = std::find(holds_.begin(), holds_.end(), true) != holds_.end();
    holds_[static_cast<std::size_t>(source)] = holds;
    const bool holdsNow = std::find(holds_.begin(), holds_.end(), true) != holds_.end();
    if (held && !holdsNow) {
        log_.forget(kFailedKey);
        desktop_.hideLockWindow();
    }
}

void EndActions::note(const QString& line)
{
    // One key for all end-action lines, so a line equal to the last one is not written again.
    log_.addOnce(QStringLiteral("end action"), line);
}

}  // namespace keldrin::enforcer

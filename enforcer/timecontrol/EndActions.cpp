#include "enforcer/timecontrol/EndActions.h"

#include "enforcer/core/ActiveUser.h"
#include "enforcer/core/Desktop.h"
#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/Policy.h"
#include "platform/os/Session.h"
#include "shared/TextHelpers.h"

namespace keldrin::enforcer {

namespace {

struct Action {
    int code;
    const char* description;
    bool (Session::*request)();
};

constexpr Action kSessionActions[] = {
    {1, "log the user off", &Session::logOff},         {2, "restart the computer", &Session::reboot},
    {3, "shut the computer down", &Session::powerOff}, {4, "suspend the computer", &Session::suspend},
    {5, "lock the session", &Session::lock},
};

QString prefix(int code)
{
    return QStringLiteral("end action %1").arg(code);
}

}  // namespace

EndActions::EndActions(Session& session, const ActiveUser& user, Desktop& desktop, const Policy& policy,
                       DiagnosticLog& log)
    : session_(session), user_(user), desktop_(desktop), policy_(policy), log_(log)
{}

bool EndActions::CanReachDefaultDesktop() const
{
    return session_.canTakeInput();
}

int EndActions::stopActionOf(const Policy& policy)
{
    if (policy.user.showMess)
        return kShowLockWindow;
    const std::optional<int> index = parseDecimalDigits(policy.user.actions.trimmed());
    if (!index)
        throw PolicyValueError(QStringLiteral("Actions is not a number: '%1'").arg(policy.user.actions).toStdString());
    return *index + 1;
}

void EndActions::PerformEndAction(int code)
{
    if (!CanReachDefaultDesktop()) {
        note(prefix(code) + QStringLiteral(" not taken: the desktop is locked or not active"));
        return;
    }
    if (!user_.isActive()) {
        note(prefix(code) + QStringLiteral(" not taken: not the active user"));
        return;
    }
    if (code == kShowLockWindow) {
        note(prefix(code) + QStringLiteral(": show the lock window"));
        desktop_.showLockWindow(policy_.user.custMess, policy_.user.longBreak.secondsOfDay());
        return;
    }
    for (const Action& action : kSessionActions) {
        if (action.code != code)
            continue;
        const bool handedOver = (session_.*action.request)();
        note(prefix(code) + QStringLiteral(": ") + QLatin1String(action.description)
             + (handedOver ? QString() : QStringLiteral(" (the request failed)")));
        return;
    }
    note(prefix(code) + QStringLiteral(": no such action"));
}

void EndActions::note(const QString& line)
{
    log_.addOnce(QStringLiteral("end action"), line);
}

}  // namespace keldrin::enforcer

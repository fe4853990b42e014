#include "enforcer/timecontrol/EndActions.h"

#include "enforcer/core/DiagnosticLog.h"
#include "enforcer/core/PolicyStore.h"
#include "enforcer/timecontrol/TForm3.h"
#include "platform/os/Session.h"

namespace keldrin {

namespace {

struct Action {
    int code;
    const char* description;
    bool (Session::*request)();
};

constexpr Action kSessionActions[] = {
    {1, "log the user off", &Session::logOff},
    {2, "restart the computer", &Session::reboot},
    {3, "shut the computer down", &Session::powerOff},
    {4, "suspend the computer", &Session::suspend},
    {5, "lock the session", &Session::lock},
};

QString prefix(int code)
{
    return QStringLiteral("end action %1").arg(code);
}

}  // namespace

EndActions::EndActions(Session& session, std::function<bool()> isActiveUser, TForm3& lockWindow, DiagnosticLog& log)
    : session_(session), isActiveUser_(std::move(isActiveUser)), lockWindow_(lockWindow), log_(log)
{
    buttons_ = QObject::connect(&lockWindow_, &TForm3::endActionRequested, &lockWindow_,
                                [this](int code) { PerformEndAction(code); });
}

EndActions::~EndActions()
{
    QObject::disconnect(buttons_);
}

bool EndActions::CanReachDefaultDesktop() const
{
    return session_.canTakeInput();
}

int EndActions::stopActionOf(const PolicyStore& policy)
{
    return policy.policy(QStringLiteral("ShowMess")).asBool()
               ? kShowLockWindow
               : static_cast<int>(policy.policy(QStringLiteral("Actions")).asInt()) + 1;
}

void EndActions::PerformEndAction(int code)
{
    if (!CanReachDefaultDesktop()) {
        note(prefix(code) + QStringLiteral(" not taken: the desktop is locked or not active"));
        return;
    }
    if (!isActiveUser_()) {
        note(prefix(code) + QStringLiteral(" not taken: not the active user"));
        return;
    }
    if (code == kShowLockWindow) {
        note(prefix(code) + QStringLiteral(": show the lock window"));
        lockWindow_.ShowLock();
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

}  // namespace keldrin

#pragma once

#include "platform/os/LoginManager.h"

#include <QList>
#include <QStringList>

namespace keldrin::test {

// The machine's sessions as a test sets them; records the requests and answers
// them at once (accepted unless the test refuses that kind).
class FakeLoginManager final : public LoginManager {
public:
    QList<LoginSession> sessions() const override { return list; }

    void lockSession(const QString& id, Reply done) override
    {
        locked.append(id);
        answer(done, refuseLock);
    }
    void terminateSession(const QString& id, Reply done) override
    {
        terminated.append(id);
        answer(done, false);
    }
    void requestPower(PowerAction action, Reply done) override
    {
        power.append(action);
        answer(done, refusePower);
    }

    // A graphical session of `uid` on seat0 with an X display.
    static LoginSession graphical(const QString& id, quint32 uid, const QString& name, bool active,
                                  const QString& display = QStringLiteral(":0"))
    {
        return LoginSession{id, uid, name, QStringLiteral("seat0"), QStringLiteral("x11"), QStringLiteral("user"),
                            active ? QStringLiteral("active") : QStringLiteral("online"), active, display, 0};
    }

    void clearRequests()
    {
        locked.clear();
        terminated.clear();
        power.clear();
    }

    QList<LoginSession> list;
    QStringList locked;
    QStringList terminated;
    QList<PowerAction> power;
    bool refuseLock = false;
    bool refusePower = false;

private:
    static void answer(const Reply& done, bool refuse)
    {
        if (done)
            done(!refuse, refuse ? QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: refused") : QString());
    }
};

}  // namespace keldrin::test

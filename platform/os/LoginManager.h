#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace keldrin {

// One log-in session as the session manager reports it.
struct LoginSession {
    QString id;  // the manager's session id ("3", "c2")
    quint32 uid = 0;
    QString userName;
    QString seat;  // empty for a session without a seat
    QString type;  // "x11", "wayland", "mir", "tty", "unspecified"
    QString sessionClass;  // "user", "greeter", "lock-screen", "background"
    QString state;  // "online", "active", "closing"
    bool active = false;  // in front on its seat
    QString display;  // the X11 display of the session; empty when it has none
    quint32 leader = 0;  // process id of the session leader; 0 when unknown

    // A user's session on a graphical display that is not closing.
    bool isGraphical() const;

    friend bool operator==(const LoginSession&, const LoginSession&) = default;
};

// The machine's sessions and what the guard asks of them: all sessions of all
// accounts, not the caller's own (see Session for that). Main thread only.
//
// Requests never wait: `done` is called once from the event loop with whether
// the manager accepted the request (and its error text when it did not). It is
// never called from within the request itself, and not at all when the object
// is destroyed first.
class LoginManager {
public:
    enum class PowerAction {
        Reboot,
        PowerOff,
        Suspend
    };
    using Reply = std::function<void(bool accepted, const QString& error)>;

    virtual ~LoginManager() = default;

    // The sessions known now, in no particular order; empty until the manager
    // has answered once. When the manager goes away the last known list stays.
    virtual QList<LoginSession> sessions() const = 0;

    virtual void lockSession(const QString& id, Reply done) = 0;
    virtual void terminateSession(const QString& id, Reply done) = 0;
    // Restart, power off or suspend the machine, asking nobody for a password.
    virtual void requestPower(PowerAction action, Reply done) = 0;
};

}  // namespace keldrin

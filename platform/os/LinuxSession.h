#pragma once

#include "platform/os/Session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusMessage;
class QDBusPendingCall;

namespace keldrin {

// The session service of systemd-logind over D-Bus (org.freedesktop.login1).
//
// The session acted on is the one logind reports for this process
// (Manager.GetSessionByPID of our own process id); for a process outside any
// session, the user's display session (the Display property of
// Manager.GetUser(our uid)). The environment is not consulted: XDG_SESSION_ID
// is set by the account this program restricts.
//
// Nothing waits for logind. The constructor starts the session lookup; every
// request is an asynchronous call:
// - lock: Session.Lock, logOff: Session.Terminate. Sent at once when the session
//   is known; a request made while the lookup runs is sent when it finds the
//   session (true is returned). False when the bus is not connected or the last
//   lookup failed; a new lookup then starts, so a later request can succeed.
// - reboot, powerOff, suspend: Manager.Reboot/PowerOff/Suspend(interactive =
//   false), which logind authorises through polkit. False only when the bus is
//   not connected.
// A call logind refuses or does not answer within the request timeout, and
// requests dropped because the lookup found no session, go to the request
// handler; they and a lookup that finds no session are also reported through
// failed().
//
// isInFront answers from the session's Active property (the session in front
// on its seat), read when the session is found and kept current by its
// PropertiesChanged signal, accepted only from the owner of logind's bus name;
// nothing while it is unknown. LockedHint is not looked at: the session's own
// account can set it. When logind (re)appears on the bus, the session is looked
// up and read again.
//
// Lives on the thread that made it; that thread's event loop serves the replies.
class LinuxSession final : public QObject, public Session {
    Q_OBJECT
public:
    // How long logind may take to answer a request before it counts as refused.
    static constexpr int kRequestTimeoutMs = 10000;

    // On the machine's system bus (see systemBus()).
    LinuxSession();
    // On `bus` (tests use a private bus and a short timeout); the connection is
    // shared, not owned.
    explicit LinuxSession(const QDBusConnection& bus, int requestTimeoutMs = kRequestTimeoutMs,
                          QObject* parent = nullptr);
    ~LinuxSession() override;

    bool logOff() override;
    bool reboot() override;
    bool powerOff() override;
    bool suspend() override;
    bool lock() override;
    std::optional<bool> isInFront() const override;
    void setRequestFailedHandler(RequestFailed handler) override;

    // The object path of the session acted on; empty until the lookup found it.
    QString sessionPath() const { return sessionPath_; }

    // A connection to the system bus at its fixed socket. The bus address in the
    // environment (DBUS_SYSTEM_BUS_ADDRESS) is ignored: the restricted account
    // could point it at a bus of its own with a logind of its own.
    static QDBusConnection systemBus();

signals:
    // The lookup found the session at `path`.
    void sessionFound(const QString& path);
    // The answer of isInFront() may have changed.
    void frontChanged();
    // A lookup or request failed: what was attempted and logind's error.
    void failed(const QString& text);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    enum class Lookup {
        Failed,
        Running,
        Found
    };
    enum PendingRequest {
        kNoRequest = 0,
        kLockRequest = 1,
        kTerminateRequest = 2
    };

    void lookUpSession();
    void lookUpDisplaySession(const QString& whyNotOwn);
    void lookupFailed(const QString& text);
    void adoptSession(const QString& path);
    void readState();
    void applyProperties(const QVariantMap& properties);
    bool requestOnSession(PendingRequest request);
    void sendOnSession(PendingRequest request);
    bool requestOnManager(SessionRequest request, const char* method, const QString& description);
    void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> handler);
    void reportIfError(const QDBusPendingCall& call, SessionRequest request, const QString& description);
    void requestFailed(SessionRequest request, const QString& text);

    QDBusConnection bus_;
    int requestTimeoutMs_;
    Lookup lookup_ = Lookup::Failed;
    QString sessionPath_;
    int pending_ = kNoRequest;
    std::optional<bool> active_;
    RequestFailed requestFailedHandler_;
};

}  // namespace keldrin

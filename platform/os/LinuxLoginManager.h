#pragma once

#include "platform/os/LoginManager.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCall;

namespace keldrin {

// The sessions of systemd-logind over D-Bus (org.freedesktop.login1).
//
// The list is read with Manager.ListSessions and each session's properties
// (Properties.GetAll); it is kept current by the manager's SessionNew and
// SessionRemoved signals and each session's PropertiesChanged, all accepted
// only from the owner of logind's bus name, and read again every
// kRelistIntervalMs and whenever logind (re)appears on the bus, so a lost
// signal is mended.
//
// Requests: Manager.LockSession and Manager.TerminateSession by session id;
// Manager.Reboot / PowerOff / Suspend with interactive = false. logind grants
// them to root without asking.
//
// Lives on the thread that made it; that thread's event loop serves the replies.
class LinuxLoginManager final : public QObject, public LoginManager {
    Q_OBJECT
public:
    static constexpr int kRelistIntervalMs = 30000;

    // On `bus` (the system bus; tests use a private one); the connection is shared.
    explicit LinuxLoginManager(const QDBusConnection& bus, QObject* parent = nullptr);
    ~LinuxLoginManager() override;

    QList<LoginSession> sessions() const override;
    void lockSession(const QString& id, Reply done) override;
    void terminateSession(const QString& id, Reply done) override;
    void requestPower(PowerAction action, Reply done) override;

    // Reads the whole list again.
    void relist();

signals:
    // The list or a session's properties changed.
    void sessionsChanged();
    // A listing or a property read failed: what and logind's error.
    void failed(const QString& text);

private slots:
    void onSessionNew(const QString& id, const QDBusObjectPath& path);
    void onSessionRemoved(const QString& id, const QDBusObjectPath& path);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated,
                             const QDBusMessage& message);

private:
    struct Entry {
        QString path;
        LoginSession session;
        bool known = false;  // its properties were read once
    };

    void readSession(const QString& id, const QString& path);
    void forget(const QString& id);
    void callManager(const QString& method, const QVariantList& arguments, Reply done);
    void whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> handler);

    QDBusConnection bus_;
    QHash<QString, Entry> entries_;  // by session id
    QTimer relistTimer_;
    quint64 listing_ = 0;  // the number of the newest listing; older answers are dropped
};

}  // namespace keldrin

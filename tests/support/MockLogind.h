#pragma once

#include <QDBusConnection>
#include <QList>
#include <QLocalServer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

namespace keldrin::test {

// Runs the event loop until `done` is true or `timeoutMs` passed; true when done.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A private D-Bus daemon, and on it python3-dbusmock's logind template
// (org.freedesktop.login1), for tests of the session service, and when asked
// its notification daemon (org.freedesktop.Notifications). Nothing reaches the
// machine's own buses: the constructor points this process's system and session
// bus addresses at a trap socket that counts connections (machineBusAttempts()).
// Both programs are started by absolute path and stopped (by their process ids)
// in the destructor. Needs a QCoreApplication.
class MockLogind {
public:
    static constexpr const char* kManagerPath = "/org/freedesktop/login1";
    static constexpr const char* kSeat = "seat0";

    MockLogind();
    ~MockLogind();
    MockLogind(const MockLogind&) = delete;
    MockLogind& operator=(const MockLogind&) = delete;

    // Starts the bus daemon; false (see error()) when it or python3-dbusmock is
    // missing, so the test can skip.
    bool startBus();
    // Starts the logind mock on the bus and waits until it owns its name.
    bool startLogind();
    // Starts the notification daemon mock on the bus and waits until it owns its name.
    bool startNotificationDaemon();
    // The argument lists of the Notify calls the notification daemon received.
    QList<QVariantList> notifications();
    const QString& error() const { return error_; }
    // Starts a stand-in for systemd's manager (org.freedesktop.systemd1) on the
    // same bus: StartTransientUnit answers a job and announces it finished
    // (JobRemoved with `jobResult`) shortly after, as systemd does.
    bool startSystemdManager(const QString& jobResult = QStringLiteral("done"));
    static constexpr const char* kSystemdPath = "/org/freedesktop/systemd1";
    // The argument lists of the calls of `method` the systemd stand-in received.
    QList<QVariantList> systemdCallsOf(const QString& method);

    // A connection to the private bus, made once.
    QDBusConnection bus();
    const QString& address() const { return address_; }

    // Adds a session of `uid` on seat0 (Active as given, LockedHint false) and
    // returns its object path.
    QString addSession(const QString& id, quint32 uid, bool active);
    // Adds a graphical (x11) session of `uid` named `userName` on seat0 with
    // the X display `display`, and announces it with the manager's SessionNew
    // signal, as logind does; returns its object path.
    QString addGraphicalSession(const QString& id, quint32 uid, const QString& userName, bool active,
                                const QString& display);
    // Removes the session and announces it with SessionRemoved.
    void removeSession(const QString& id);
    // Makes `method` of the manager fail with `errorName` for every call.
    void refuseManagerMethod(const QString& method, const QString& signature, const QString& errorName);
    // Makes Manager.GetSessionByPID answer `sessionPath` for this process's id
    // (and NoSessionForPID for any other); an empty path answers
    // NoSessionForPID for every process.
    void answerSessionOfThisProcess(const QString& sessionPath);
    // Gives the manager's `method` (arguments `signature`, no result) the Python
    // `code` (raise an error, sleep, ...).
    void replaceManagerMethod(const QString& method, const QString& signature, const QString& code);
    // Sets the Display property of user `uid` to the session (id, path).
    void setDisplaySession(quint32 uid, const QString& id, const QString& path);
    // Changes a property of an object of the mock and emits PropertiesChanged.
    void setProperty(const QString& path, const QString& name, const QVariant& value);
    // The argument lists of the calls of `method` the object at `path` received.
    QList<QVariantList> callsOf(const QString& path, const QString& method);
    // The names of all methods the object at `path` received.
    QStringList methodsCalledOn(const QString& path);

    // Connection attempts that reached the trap in place of the machine's buses.
    int machineBusAttempts() const { return machineBusAttempts_; }

private:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& arguments, const QString& service = QStringLiteral("org.freedesktop.login1"));
    static QList<QVariantList> argumentLists(const QDBusMessage& reply);
    bool startTemplate(QProcess& process, const char* name, bool systemBus, const QString& service);
    // Starts python3-dbusmock with `arguments` and waits until `service` is on the bus.
    bool startMock(QProcess& process, const QString& what, const QStringList& arguments, const QString& service);
    static void stop(QProcess& process);

    QTemporaryDir dir_;
    QLocalServer trap_;
    int machineBusAttempts_ = 0;
    QProcess daemon_;
    QProcess logind_;
    QProcess systemd_;
    QProcess notificationDaemon_;
    QString address_;
    QString error_;
    bool connected_ = false;
};

}  // namespace keldrin::test

/*
 * Runs a private D-Bus for tests. startBus() launches a dedicated dbus-daemon. startMock() and
 * startTemplate() launch python-dbusmock services on it: logind, a notification daemon and a
 * systemd manager. call() sends every control request through one named connection that bus()
 * makes on first use. The constructor first points both standard bus addresses at a local trap
 * socket that only counts connections, so code that reaches for the machine's bus is counted
 * instead of talking to it. startBus() must succeed before any start method, because those use
 * address_ and wait for names on the private bus.
 */
#include "tests/support/MockLogind.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace keldrin::test {

namespace {

const QString kDaemon = QStringLiteral("/usr/bin/dbus-daemon");
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kConnectionName = QStringLiteral("keldrin-mock-logind");
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kStartTimeoutMs = 15000;
constexpr int kCallTimeoutMs = 5000;

// For example, uid 1000 gives /org/freedesktop/login1/user/1000.
QString userPath(quint32 uid)
{
    return QStringLiteral("/org/freedesktop/login1/user/%1").arg(uid);
}

}  // namespace

// Pumps the event loop until done() is true, returning true, or until more than timeoutMs have
// passed, returning false. done() is checked before the first wait, so a condition that already
// holds returns at once.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;  // wakes the loop so the deadline is noticed
    tick.start(10);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // WaitForMoreEvents sleeps until an event arrives; the 10 ms tick guarantees one, so the
        // deadline is checked at least that often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

MockLogind::MockLogind()
{
    const QString trapPath = dir_.filePath(QStringLiteral("machine-bus"));
    // Each connection to the trap is counted and dropped at once; no bus protocol is spoken on it.
    QObject::connect(&trap_, &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = trap_.nextPendingConnection()) {
            ++machineBusAttempts_;
            socket->deleteLater();
        }
    });
    trap_.listen(trapPath);
    const QByteArray trapAddress = "unix:path=" + QFile::encodeName(trapPath);
    // Set in this process's environment, so D-Bus clients created here afterwards reach the trap
    // unless they are given the private address.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", trapAddress);
    qputenv("DBUS_SESSION_BUS_ADDRESS", trapAddress);
    // Cleared so that the starter variables cannot supply a bus address in place of the trap.
    qunsetenv("DBUS_STARTER_ADDRESS");
    qunsetenv("DBUS_STARTER_BUS_TYPE");
}

MockLogind::~MockLogind()
{
    // connected_ is set on the first bus() call, so this runs whenever a connection was attempted.
    if (connected_)
        QDBusConnection::disconnectFromBus(kConnectionName);
    // The mocks are stopped before the daemon they are connected to.
    stop(systemd_);
    stop(logind_);
    stop(notificationDaemon_);
    stop(daemon_);
}

void MockLogind::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first; one still running after 3 s is killed, and the wait after the
    // kill is also bounded by 3 s.
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool MockLogind::startBus()
{
    // Both tools are checked up front, so a missing one gives a clear error() rather than a start
    // timeout.
    if (!QFileInfo(kDaemon).isExecutable()) {
        error_ = kDaemon + QStringLiteral(" is missing (package dbus-daemon)");
        return false;
    }
    QProcess probe;
    // Exit code 0 from this one-line import shows that the dbusmock module is installed.
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")});
    if (!probe.waitForFinished(kStartTimeoutMs) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0) {
        error_ = kPython + QStringLiteral(" cannot import dbusmock (package python3-dbusmock)");
        return false;
    }

    // Our own bus: no service activation, every name may be owned.
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    // The config makes the daemon listen on a socket under the temporary directory with EXTERNAL
    // authentication, and allows sending to any destination as well as eavesdropping. The open
    // result is not checked.
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
               + QFile::encodeName(dir_.path())
               + "</listen>\n  <auth>EXTERNAL</auth>\n"
                 "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
    file.close();

    // --print-address=1 makes the daemon write its address as the first line of standard output;
    // --nofork keeps it as the child this QProcess watches.
    daemon_.start(
        kDaemon,
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // Stops waiting when a line arrives or the daemon exits. An exit without a line is a failure,
    // and the daemon's standard error goes into error().
    if (!waitUntil([this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; }, kStartTimeoutMs)
        || !daemon_.canReadLine()) {
        error_ = QStringLiteral("the private dbus-daemon did not start: ")
            + QString::fromLocal8Bit(daemon_.readAllStandardError());
        return false;
    }
    // The first line, without its newline, is the address that every later connection and mock
    // uses.
    address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    // This first use of bus() creates the named connection.
    if (!bus().isConnected()) {
        error_ = QStringLiteral("cannot connect to the private bus ") + address_;
        return false;
    }
    return true;
}

bool MockLogind::startTemplate(QProcess& process, const char* name, bool systemBus, const QString& service)
{
    // For example, "logind" with systemBus true gives --template logind --system --logfile
    // <dir>/logind.log.
    QStringList arguments{QStringLiteral("--template"), QLatin1String(name)};
    if (systemBus)
        arguments.append(QStringLiteral("--system"));
    arguments << QStringLiteral("--logfile") << dir_.filePath(QLatin1String(name) + QStringLiteral(".log"));
    return startMock(process, QLatin1String(name), arguments, service);
}

bool MockLogind::startMock(QProcess& process, const QString& what, const QStringList& arguments,
                           const QString& service)
{
    // Both bus variables point at the private daemon, so the mock registers there whichever bus it
    // picks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    process.setProcessEnvironment(environment);
    // The mock's standard error goes to the test's, so Python errors show in the test output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kPython, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    QDBusConnectionInterface* names = bus().interface();
    // Ready means the service name is owned on the bus. A process that ends first, or a name still
    // missing after 15 s, is a failure.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning || names->isServiceRegistered(service); },
                   kStartTimeoutMs)
        || process.state() == QProcess::NotRunning) {
        error_ = QStringLiteral("the %1 mock did not start").arg(what);
        return false;
    }
    return true;
}

bool MockLogind::startLogind()
{
    // logind is started with --system and counts as ready once org.freedesktop.login1 is owned.
    if (!startTemplate(logind_, "logind", true, kService))
        return false;
    // The template's GetUser adds the uid (a number) to a text and fails.
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddMethod"),
         {kManagerInterface, QStringLiteral("GetUser"), QStringLiteral("u"), QStringLiteral("o"),
          QStringLiteral("ret = dbus.ObjectPath('/org/freedesktop/login1/user/%d' % args[0])")});
    return true;
}

bool MockLogind::startNotificationDaemon()
{
    // Started without --system; it counts as ready once the notifications name is owned.
    return startTemplate(notificationDaemon_, "notification_daemon", false, kNotificationService);
}

QList<QVariantList> MockLogind::notifications()
{
    // Each entry is the argument list of one Notify call the daemon received, in the order
    // received.
    return argumentLists(call(QStringLiteral("/org/freedesktop/Notifications"), kMockInterface,
                              QStringLiteral("GetMethodCalls"), {QStringLiteral("Notify")}, kNotificationService));
}

QDBusConnection MockLogind::bus()
{
    // The first call creates the connection under kConnectionName. Later calls look it up by that
    // name, so all calls share one connection.
    if (!connected_) {
        connected_ = true;
        return QDBusConnection::connectToBus(address_, kConnectionName);
    }
    return QDBusConnection(kConnectionName);
}

QDBusMessage MockLogind::call(const QString& path, const QString& interface, const QString& method,
                              const QVariantList& arguments, const QString& service)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to 5 s waiting for the answer.
    const QDBusMessage reply = bus().call(message, QDBus::Block, kCallTimeoutMs);
    // A failed call is only logged. The error reply is still returned, and callers that read its
    // arguments get empty values.
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning("mock logind: %s on %s failed: %s", qPrintable(method), qPrintable(path),
                 qPrintable(reply.errorMessage()));
    return reply;
}

QString MockLogind::addSession(const QString& id, quint32 uid, bool active)
{
    // The user name is always "kid". The reply's first argument is the new session's object path,
    // or an empty string if the call failed.
    const QDBusMessage reply = call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddSession"),
                                    {id, QLatin1String(kSeat), uid, QStringLiteral("kid"), active});
    return reply.arguments().value(0).toString();
}

QString MockLogind::addGraphicalSession(const QString& id, quint32 uid, const QString& userName, bool active,
                                       const QString& display)
{
    const QDBusMessage reply = call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddSession"),
                                    {id, QLatin1String(kSeat), uid, userName, active});
    const QString path = reply.arguments().value(0).toString();
    // Type and Display are set before SessionNew is emitted, so a listener that reads the session
    // on the signal sees an X11 session with that display.
    call(path, kMockInterface, QStringLiteral("UpdateProperties"),
         {QString(), QVariantMap{{QStringLiteral("Type"), QStringLiteral("x11")}, {QStringLiteral("Display"), display}}});
    // The signal carries the id and the object path (signature "so").
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("EmitSignal"),
         {kManagerInterface, QStringLiteral("SessionNew"), QStringLiteral("so"),
          QVariantList{id, QVariant::fromValue(QDBusObjectPath(path))}});
    return path;
}

void MockLogind::removeSession(const QString& id)
{
    // The path is built from the id: "c2" gives /org/freedesktop/login1/session/c2. It must match
    // the path AddSession made.
    const QString path = QStringLiteral("/org/freedesktop/login1/session/") + id;
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("RemoveObject"), {path});
    // The object is removed before SessionRemoved is emitted, so a listener reacting to the signal
    // no longer finds it.
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("EmitSignal"),
         {kManagerInterface, QStringLiteral("SessionRemoved"), QStringLiteral("so"),
          QVariantList{id, QVariant::fromValue(QDBusObjectPath(path))}});
}

void MockLogind::refuseManagerMethod(const QString& method, const QString& signature, const QString& errorName)
{
    // Replaces the method with one taking `signature` and returning nothing. It raises a D-Bus
    // error named errorName with the message "refused".
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddMethod"),
         {kManagerInterface, method, signature, QString(),
          QStringLiteral("raise dbus.exceptions.DBusException('refused', name='%1')").arg(errorName)});
}

void MockLogind::answerSessionOfThisProcess(const QString& sessionPath)
{
    const QString refuse =
        QStringLiteral("raise dbus.exceptions.DBusException('PID %d does not belong to any known session' % args[0], "
                       "name='org.freedesktop.login1.NoSessionForPID')\n");
    // With a path, the generated Python raises NoSessionForPID for any pid other than this test
    // process's and returns the path for this one. %1 is our pid, %2 the refusal line and %3 the
    // path. An empty path makes every caller get the error.
    const QString code = sessionPath.isEmpty()
        ? refuse
        : QStringLiteral("if args[0] != %1:\n    %2ret = dbus.ObjectPath('%3')\n")
              .arg(::getpid())
              .arg(refuse, sessionPath);
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddMethod"),
         {kManagerInterface, QStringLiteral("GetSessionByPID"), QStringLiteral("u"), QStringLiteral("o"), code});
}

void MockLogind::replaceManagerMethod(const QString& method, const QString& signature, const QString& code)
{
    // The output signature is empty, so the replacement returns no value; `code` is Python run by
    // the mock.
    call(QLatin1String(kManagerPath), kMockInterface, QStringLiteral("AddMethod"),
         {kManagerInterface, method, signature, QString(), code});
}

void MockLogind::setDisplaySession(quint32 uid, const QString& id, const QString& path)
{
    // Builds the (so) structure of the user's Display property: the session id and the session
    // object path.
    QDBusArgument display;
    display.beginStructure();
    display << id << QDBusObjectPath(path);
    display.endStructure();
    // Through Properties.Set: the mock's UpdateProperties cannot take a structure.
    call(userPath(uid), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.freedesktop.login1.User"), QStringLiteral("Display"),
          QVariant::fromValue(QDBusVariant(QVariant::fromValue(display)))});
}

void MockLogind::setProperty(const QString& path, const QString& name, const QVariant& value)
{
    // Changes one property of the object at `path` through the mock's UpdateProperties, passing an
    // empty interface name.
    call(path, kMockInterface, QStringLiteral("UpdateProperties"), {QString(), QVariantMap{{name, value}}});
}

QList<QVariantList> MockLogind::callsOf(const QString& path, const QString& method)
{
    // Uses call()'s default service; systemd calls go through systemdCallsOf() instead.
    return argumentLists(call(path, kMockInterface, QStringLiteral("GetMethodCalls"), {method}));
}

QList<QVariantList> MockLogind::argumentLists(const QDBusMessage& reply)
{
    QList<QVariantList> calls;
    // A failed call has no arguments, which gives an empty list.
    if (reply.arguments().isEmpty())
        return calls;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();  // a(tav)
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        // Each call's timestamp is read and dropped; only its arguments are kept, in recorded
        // order.
        list >> time >> arguments;
        list.endStructure();
        calls.append(arguments);
    }
    list.endArray();
    return calls;
}

bool MockLogind::startSystemdManager(const QString& jobResult)
{
    const QString service = QStringLiteral("org.freedesktop.systemd1");
    const QString manager = QStringLiteral("org.freedesktop.systemd1.Manager");
    // A plain mock, not a template: the service name, object path and main interface are given on
    // the command line.
    if (!startMock(systemd_, QStringLiteral("systemd"),
                   {QStringLiteral("--system"), service, QLatin1String(kSystemdPath), manager}, service))
        return false;
    const QString path = QLatin1String(kSystemdPath);
    // Subscribe takes nothing and returns nothing, so clients can subscribe without getting an
    // error.
    call(path, kMockInterface, QStringLiteral("AddMethod"),
         {manager, QStringLiteral("Subscribe"), QString(), QString(), QString()}, service);
    // StartTransientUnit returns a job path numbered by the length of the call log. 20 ms later it
    // emits JobRemoved with id 1, that job, the unit name (its first argument) and jobResult. %1
    // becomes the literal %d that Python fills in. The trailing "and False" makes the timer
    // callback return False, so it fires once.
    call(path, kMockInterface, QStringLiteral("AddMethod"),
         {manager, QStringLiteral("StartTransientUnit"), QStringLiteral("ssa(sv)a(sa(sv))"), QStringLiteral("o"),
          QStringLiteral("from gi.repository import GLib\n"
                         "job = dbus.ObjectPath('/org/freedesktop/systemd1/job/%1' % len(self.call_log))\n"
                         "GLib.timeout_add(20, lambda s=self, j=job, u=args[0]: s.EmitSignal('%2', 'JobRemoved', 'uoss', "
                         "[dbus.UInt32(1), j, u, '%3']) and False)\n"
                         "ret = job")
              .arg(QStringLiteral("%d"), manager, jobResult)},
         service);
    return true;
}

QList<QVariantList> MockLogind::systemdCallsOf(const QString& method)
{
    // Works like callsOf() but asks the systemd service at its manager path.
    return argumentLists(call(QLatin1String(kSystemdPath), kMockInterface, QStringLiteral("GetMethodCalls"), {method},
                        QStringLiteral("org.freedesktop.systemd1")));
}

QStringList MockLogind::methodsCalledOn(const QString& path)
{
    QStringList names;
    // GetCalls lists every method called on the object, with timestamps and arguments.
    const QDBusMessage reply = call(path, kMockInterface, QStringLiteral("GetCalls"), {});
    if (reply.arguments().isEmpty())
        return names;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();  // a(tsav)
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QString name;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> name >> arguments;
        list.endStructure();
        // Only the method names are kept, in call order, repeats included.
        names.append(name);
    }
    list.endArray();
    return names;
}

}  // namespace keldrin::test

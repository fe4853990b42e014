/*
 * Ties this process to its logind session on the system bus. The session is found by process id,
 * or else as the user's display session. Its Active property then says whether the session is in
 * front. Lock, terminate, reboot, power-off and suspend requests are sent from here. Every call is
 * asynchronous, answered through watchers parented to this object. Lock and log-off requests made
 * during the lookup wait in a bit set until the lookup ends. If logind registers again, the state
 * is re-read or the lookup restarted.
 */
#include "platform/os/LinuxSession.h"

#include "platform/os/LogindNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <unistd.h>

#include <utility>

namespace keldrin {

namespace {

using namespace logind;

const QString kActive = QStringLiteral("Active");

// The socket of the system bus on every systemd machine.
const QString kSystemBusAddress = QStringLiteral("unix:path=/run/dbus/system_bus_socket");
const QString kSystemBusConnectionName = QStringLiteral("keldrin-system-bus");

QDBusMessage managerCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
}

// The object path of the (so) structure logind uses for "a session by id and path".
QString pathOfSessionStructure(const QVariant& value)
{
    // Returns empty for anything but a (so) structure, so a malformed Display property reads as no
    // session.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("(so)"))
        return {};
    QString id;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> id >> path;
    argument.endStructure();
    return path.path();
}

}  // namespace

LinuxSession::LinuxSession() : LinuxSession(systemBus()) {}

// Without a connected bus nothing is looked up: isInFront stays nullopt and every request returns
// false.
LinuxSession::LinuxSession(const QDBusConnection& bus, int requestTimeoutMs, QObject* parent)
    : QObject(parent), bus_(bus), requestTimeoutMs_(requestTimeoutMs)
{
    if (!bus_.isConnected())
        return;
    auto* watcher = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    // Fires when logind takes its name on the bus. With a session already known, only its state is
    // read again; otherwise the lookup starts over.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (lookup_ == Lookup::Found)
            readState();
        else
            lookUpSession();
    });
    lookUpSession();
}

LinuxSession::~LinuxSession() = default;

QDBusConnection LinuxSession::systemBus()
{
    // Connects by the socket address under its own connection name; when the bus cannot be
    // reached, the connection is not connected and the session does nothing.
    return QDBusConnection::connectToBus(kSystemBusAddress, kSystemBusConnectionName);
}

bool LinuxSession::logOff()
{
    return requestOnSession(kTerminateRequest);
}

bool LinuxSession::lock()
{
    return requestOnSession(kLockRequest);
}

bool LinuxSession::reboot()
{
    return requestOnManager(SessionRequest::Reboot, "Reboot", QStringLiteral("restart the computer"));
}

bool LinuxSession::powerOff()
{
    return requestOnManager(SessionRequest::PowerOff, "PowerOff", QStringLiteral("shut the computer down"));
}

bool LinuxSession::suspend()
{
    return requestOnManager(SessionRequest::Suspend, "Suspend", QStringLiteral("suspend the computer"));
}

// This is nullopt until a state answer carrying Active has arrived.
std::optional<bool> LinuxSession::isInFront() const
{
    return active_;
}

void LinuxSession::setRequestFailedHandler(RequestFailed handler)
{
    requestFailedHandler_ = std::move(handler);
}

void LinuxSession::requestFailed(SessionRequest request, const QString& text)
{
    // Each failure reaches both the signal and the optional handler, the signal first.
    emit failed(text);
    if (requestFailedHandler_)
        requestFailedHandler_(request, text);
}

void LinuxSession::lookUpSession()
{
    // Only one lookup runs at a time; requests made meanwhile are queued for the running one.
    if (lookup_ == Lookup::Running)
        return;
    lookup_ = Lookup::Running;
    QDBusMessage call = managerCall(QStringLiteral("GetSessionByPID"));
    call << static_cast<quint32>(::getpid());
    whenAnswered(bus_.asyncCall(call), [this](const QDBusMessage& reply) {
        // If GetSessionByPID fails or answers empty, the lookup falls back to the user's display
        // session and keeps this error for the message.
        if (isReply(reply) && !reply.arguments().isEmpty()) {
            adoptSession(reply.arguments().constFirst().value<QDBusObjectPath>().path());
            return;
        }
        lookUpDisplaySession(errorOf(reply));
    });
}

// Asks the user object for its Display property, a (so) structure; a path of "/" means the user
// has none. Every failure message starts with why the own-session lookup failed.
void LinuxSession::lookUpDisplaySession(const QString& whyNotOwn)
{
    QDBusMessage call = managerCall(QStringLiteral("GetUser"));
    call << static_cast<quint32>(::getuid());
    whenAnswered(bus_.asyncCall(call), [this, whyNotOwn](const QDBusMessage& userReply) {
        if (!isReply(userReply) || userReply.arguments().isEmpty()) {
            lookupFailed(whyNotOwn + QStringLiteral("; the user: ") + errorOf(userReply));
            return;
        }
        const QString userPath = userReply.arguments().constFirst().value<QDBusObjectPath>().path();
        QDBusMessage get =
            QDBusMessage::createMethodCall(kService, userPath, kPropertiesInterface, QStringLiteral("Get"));
        get << kUserInterface << QStringLiteral("Display");
        whenAnswered(bus_.asyncCall(get), [this, whyNotOwn](const QDBusMessage& displayReply) {
            if (!isReply(displayReply) || displayReply.arguments().isEmpty()) {
                lookupFailed(whyNotOwn + QStringLiteral("; the user's display session: ") + errorOf(displayReply));
                return;
            }
            const QString path =
                pathOfSessionStructure(displayReply.arguments().constFirst().value<QDBusVariant>().variant());
            if (path.isEmpty() || path == QLatin1String("/")) {
                lookupFailed(whyNotOwn + QStringLiteral("; the user has no display session"));
                return;
            }
            adoptSession(path);
        });
    });
}

void LinuxSession::lookupFailed(const QString& text)
{
    lookup_ = Lookup::Failed;
    emit failed(QStringLiteral("no logind session for this process: ") + text);
    // The bits are cleared before reporting, so no queued request is reported or sent twice.
    const int pending = std::exchange(pending_, kNoRequest);
    const QString dropped = QStringLiteral("session request dropped: no logind session for this process");
    if (pending & kLockRequest)
        requestFailed(SessionRequest::Lock, dropped);
    if (pending & kTerminateRequest)
        requestFailed(SessionRequest::LogOff, dropped);
}

void LinuxSession::adoptSession(const QString& path)
{
    // The PropertiesChanged subscription follows the path: adopting the same path again keeps the
    // single subscription, and a new path replaces the old one.
    if (path != sessionPath_) {
        if (!sessionPath_.isEmpty())
            bus_.disconnect(kService, sessionPath_, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        // Bound to logind's name: Qt passes on only signals whose sender owns it, so
        // another program on the bus cannot announce a state of its choosing.
        bus_.connect(kService, path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        sessionPath_ = path;
    }
    lookup_ = Lookup::Found;
    // The state is read afresh even for an unchanged path; queued requests go out only now, lock
    // before terminate.
    readState();
    emit sessionFound(path);
    const int pending = std::exchange(pending_, kNoRequest);
    for (const PendingRequest request : {kLockRequest, kTerminateRequest})
        if (pending & request)
            sendOnSession(request);
}

void LinuxSession::readState()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, sessionPath_, kPropertiesInterface, QStringLiteral("GetAll"));
    call << kSessionInterface;
    whenAnswered(bus_.asyncCall(call), [this](const QDBusMessage& reply) {
        if (!isReply(reply) || reply.arguments().isEmpty()) {
            emit failed(QStringLiteral("cannot read the state of session ") + sessionPath_ + QStringLiteral(": ")
                        + errorOf(reply));
            return;
        }
        applyProperties(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    });
}

// Changes on other interfaces of the path are ignored. An invalidated Active carries no value, so
// the whole state is fetched again.
void LinuxSession::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                       const QStringList& invalidated)
{
    if (interface != kSessionInterface)
        return;
    applyProperties(changed);
    if (invalidated.contains(kActive))
        readState();
}

void LinuxSession::applyProperties(const QVariantMap& properties)
{
    // frontChanged fires only when the value differs, including the first value after nullopt. An
    // answer without Active leaves the value as it was.
    const std::optional<bool> before = active_;
    if (const auto it = properties.find(kActive); it != properties.end())
        active_ = it->toBool();
    if (active_ != before)
        emit frontChanged();
}

// True means accepted, sent or queued; the outcome shows later through requestFailed. Example:
// lock() during a lookup sets kLockRequest in pending_, and adoptSession sends it. After a failed
// lookup the request is refused, but a new lookup begins, so a later call may succeed.
bool LinuxSession::requestOnSession(PendingRequest request)
{
    if (!bus_.isConnected())
        return false;
    switch (lookup_) {
    case Lookup::Found:
        sendOnSession(request);
        return true;
    case Lookup::Running:
        pending_ |= request;
        return true;
    case Lookup::Failed:
        lookUpSession();
        return false;
    }
    return false;
}

void LinuxSession::sendOnSession(PendingRequest request)
{
    // Any request other than lock is sent as Terminate.
    const bool lockIt = request == kLockRequest;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kService, sessionPath_, kSessionInterface, lockIt ? QStringLiteral("Lock") : QStringLiteral("Terminate"));
    reportIfError(bus_.asyncCall(call, requestTimeoutMs_), lockIt ? SessionRequest::Lock : SessionRequest::LogOff,
                  lockIt ? QStringLiteral("lock the session") : QStringLiteral("log the user off"));
}

bool LinuxSession::requestOnManager(SessionRequest request, const char* method, const QString& description)
{
    // Returns true once the call is sent; if logind refuses it, requestFailed hears of it later.
    if (!bus_.isConnected())
        return false;
    QDBusMessage call = managerCall(QLatin1String(method));
    call << false;  // not interactive: nobody is asked for a password
    reportIfError(bus_.asyncCall(call, requestTimeoutMs_), request, description);
    return true;
}

void LinuxSession::whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> handler)
{
    // The watcher is a child of this object, so an unanswered call's handler never runs after the
    // session is destroyed; each finished watcher deletes itself later.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handler = std::move(handler)] {
        watcher->deleteLater();
        handler(watcher->reply());
    });
}

void LinuxSession::reportIfError(const QDBusPendingCall& call, SessionRequest request, const QString& description)
{
    // No answer within the timeout comes back as an error reply (NoReply).
    whenAnswered(call, [this, request, description](const QDBusMessage& reply) {
        // Successful answers stay silent; only error replies reach requestFailed, with the
        // description in front of the error.
        if (!isReply(reply))
            requestFailed(request, description + QStringLiteral(": ") + errorOf(reply));
    });
}

}  // namespace keldrin

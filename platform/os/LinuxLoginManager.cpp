/*
 * Mirrors logind's session list in entries_, keyed by session id; each entry holds its object
 * path, its last-read properties and whether they were read yet. relist() fetches the list
 * asynchronously, drops entries that are not listed and calls readSession() for each listed one.
 * readSession() subscribes to that path's PropertiesChanged and fetches all properties.
 * SessionNew, SessionRemoved and PropertiesChanged then patch the map between listings. Every
 * D-Bus call goes through whenAnswered(), so replies are handled on this object's event loop, and
 * each handler first checks that its entry still stands.
 */
#include "platform/os/LinuxLoginManager.h"

#include "platform/os/LogindNames.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

#include <utility>

namespace keldrin {

namespace {

using namespace logind;

// The first member of a (so) or (uo) structure property, as text or number.
template <typename First>
First firstOfStructure(const QVariant& value)
{
    // A value that is not a D-Bus structure gives a default First: 0 or an empty string.
    First first{};
    if (!value.canConvert<QDBusArgument>())
        return first;
    const QDBusArgument argument = value.value<QDBusArgument>();
    QDBusObjectPath path;
    argument.beginStructure();
    // The object path is read only to step past the structure's second member.
    argument >> first >> path;
    argument.endStructure();
    return first;
}

// Names not handled here are ignored, and a name missing from the map leaves its field as it was.
// A PropertiesChanged map that carries only some properties therefore updates only those.
void applyProperties(LoginSession& session, const QVariantMap& properties)
{
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QString& name = it.key();
        const QVariant& value = it.value();
        if (name == QLatin1String("Id"))
            session.id = value.toString();
        else if (name == QLatin1String("User"))
            session.uid = firstOfStructure<quint32>(value);
        else if (name == QLatin1String("Name"))
            session.userName = value.toString();
        else if (name == QLatin1String("Seat"))
            session.seat = firstOfStructure<QString>(value);
        else if (name == QLatin1String("Type"))
            session.type = value.toString();
        else if (name == QLatin1String("Class"))
            session.sessionClass = value.toString();
        else if (name == QLatin1String("State"))
            session.state = value.toString();
        else if (name == QLatin1String("Active"))
            session.active = value.toBool();
        else if (name == QLatin1String("Display"))
            session.display = value.toString();
        else if (name == QLatin1String("Leader"))
            session.leader = value.toUInt();
    }
}

}  // namespace

bool LoginSession::isGraphical() const
{
    const bool graphicalType =
        type == QLatin1String("x11") || type == QLatin1String("wayland") || type == QLatin1String("mir");
    // A closing session is not graphical even if its type still is. For example, type "wayland"
    // with class "greeter" also gives false.
    return graphicalType && sessionClass == QLatin1String("user") && state != QLatin1String("closing");
}

LinuxLoginManager::LinuxLoginManager(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus)
{
    // Without a connection nothing is subscribed and no timer runs, so sessions() stays empty.
    if (!bus_.isConnected())
        return;
    // Qt registers its D-Bus types on first use; a signal connection whose slot
    // takes one of them (QDBusObjectPath) fails silently before that.
    QDBusMetaType::typeToSignature(QMetaType::fromType<QDBusObjectPath>());
    // Bound to logind's name: Qt passes on only signals whose sender owns it.
    bus_.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("SessionNew"), this,
                 SLOT(onSessionNew(QString, QDBusObjectPath)));
    bus_.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("SessionRemoved"), this,
                 SLOT(onSessionRemoved(QString, QDBusObjectPath)));
    // When logind registers anew, a relist refills entries_ from the new instance.
    auto* watcher = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxLoginManager::relist);
    connect(&relistTimer_, &QTimer::timeout, this, &LinuxLoginManager::relist);
    relistTimer_.start(kRelistIntervalMs);
    relist();
}

LinuxLoginManager::~LinuxLoginManager() = default;

QList<LoginSession> LinuxLoginManager::sessions() const
{
    QList<LoginSession> list;
    // Entries whose GetAll has not answered yet are left out, so a session appears only once its
    // properties are filled.
    for (const Entry& entry : entries_)
        if (entry.known)
            list.append(entry.session);
    return list;
}

void LinuxLoginManager::relist()
{
    if (!bus_.isConnected())
        return;
    // Each listing takes a new number, and a reply whose number is no longer listing_ is ignored.
    // For example, if replies to listings 4 and 5 arrive after listing 6 has started, both are
    // dropped.
    const quint64 listing = ++listing_;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("ListSessions"));
    whenAnswered(bus_.asyncCall(call), [this, listing](const QDBusMessage& reply) {
        if (listing != listing_)
            return;
        // A failed listing leaves entries_ unchanged and only emits failed().
        if (!isReply(reply) || reply.arguments().isEmpty()) {
            emit failed(QStringLiteral("cannot list the sessions: ") + errorOf(reply));
            return;
        }
        QHash<QString, QString> listed;  // id -> path
        // Each row is (id, uid, user, seat, path). Only id and path are kept, because
        // readSession() fetches the rest.
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();  // a(susso)
        list.beginArray();
        while (!list.atEnd()) {
            QString id;
            quint32 uid = 0;
            QString user;
            QString seat;
            QDBusObjectPath path;
            list.beginStructure();
            list >> id >> uid >> user >> seat >> path;
            list.endStructure();
            listed.insert(id, path.path());
        }
        list.endArray();
        bool removed = false;
        // keys() returns a copy, so forget() can erase from entries_ while this loop runs.
        for (const QString& id : entries_.keys()) {
            if (!listed.contains(id)) {
                forget(id);
                removed = true;
            }
        }
        // Every listed session is read again, known or not. Its reply emits sessionsChanged only
        // when the properties differ.
        for (auto it = listed.begin(); it != listed.end(); ++it)
            readSession(it.key(), it.value());
        // Removals are announced here, once for the whole batch, because forget() emits nothing
        // itself.
        if (removed)
            emit sessionsChanged();
    });
}

void LinuxLoginManager::readSession(const QString& id, const QString& path)
{
    // operator[] creates an entry with known false for a new id, so the id is in the map before
    // its properties arrive.
    Entry& entry = entries_[id];
    // A session seen at a new path moves its PropertiesChanged subscription to that path. An
    // unchanged path keeps its existing subscription, so repeated relists do not subscribe twice.
    if (entry.path != path) {
        if (!entry.path.isEmpty())
            bus_.disconnect(kService, entry.path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                            SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        entry.path = path;
        bus_.connect(kService, path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kPropertiesInterface, QStringLiteral("GetAll"));
    call << kSessionInterface;
    whenAnswered(bus_.asyncCall(call), [this, id, path](const QDBusMessage& reply) {
        // The handler holds id and path by value and looks the entry up again, because the entry
        // may have been erased or replaced before the reply came.
        const auto found = entries_.find(id);
        if (found == entries_.end() || found->path != path)
            return;  // removed or replaced meanwhile
        if (!isReply(reply) || reply.arguments().isEmpty()) {
            // A session that went between the listing and this read.
            forget(id);
            emit sessionsChanged();
            return;
        }
        LoginSession session;
        session.id = id;
        applyProperties(session, qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
        // An identical reread emits nothing, so the periodic relist stays quiet when nothing
        // changed.
        if (found->known && found->session == session)
            return;
        found->session = session;
        found->known = true;
        emit sessionsChanged();
    });
}

void LinuxLoginManager::forget(const QString& id)
{
    const auto found = entries_.find(id);
    if (found == entries_.end())
        return;
    // The disconnect uses the same service, path, interface, signal and slot as the connect in
    // readSession().
    bus_.disconnect(kService, found->path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    entries_.erase(found);
}

void LinuxLoginManager::onSessionNew(const QString& id, const QDBusObjectPath& path)
{
    readSession(id, path.path());
}

void LinuxLoginManager::onSessionRemoved(const QString& id, const QDBusObjectPath&)
{
    // An id that is not in the map emits nothing.
    if (!entries_.contains(id))
        return;
    forget(id);
    emit sessionsChanged();
}

void LinuxLoginManager::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated, const QDBusMessage& message)
{
    if (interface != kSessionInterface)
        return;
    // The signal carries no session id, so the entry is found by matching the message's object
    // path, one entry at a time.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->path != message.path())
            continue;
        // Invalidated properties arrive without values, so the whole set is fetched again instead
        // of patched.
        if (!invalidated.isEmpty()) {
            readSession(it.key(), it->path);
            return;
        }
        LoginSession session = it->session;
        applyProperties(session, changed);
        // A change for an entry whose properties were never read is dropped here; its pending
        // GetAll fills the entry.
        if (it->known && !(session == it->session)) {
            it->session = session;
            emit sessionsChanged();
        }
        return;
    }
}

void LinuxLoginManager::lockSession(const QString& id, Reply done)
{
    callManager(QStringLiteral("LockSession"), {id}, std::move(done));
}

void LinuxLoginManager::terminateSession(const QString& id, Reply done)
{
    callManager(QStringLiteral("TerminateSession"), {id}, std::move(done));
}

void LinuxLoginManager::requestPower(PowerAction action, Reply done)
{
    // Any action other than Reboot or PowerOff maps to Suspend.
    const QString method = action == PowerAction::Reboot     ? QStringLiteral("Reboot")
                           : action == PowerAction::PowerOff ? QStringLiteral("PowerOff")
                                                             : QStringLiteral("Suspend");
    callManager(method, {false}, std::move(done));  // not interactive: nobody is asked
}

void LinuxLoginManager::callManager(const QString& method, const QVariantList& arguments, Reply done)
{
    if (!bus_.isConnected()) {
        // The error callback is queued rather than called at once, so done runs after this method
        // returns, just as it would for a real reply.
        if (done)
            QMetaObject::invokeMethod(
                this, [done = std::move(done)] { done(false, QStringLiteral("the system bus is not connected")); },
                Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, method);
    call.setArguments(arguments);
    // done is moved into the handler. It gets an empty text on success and errorOf(reply)
    // otherwise.
    whenAnswered(bus_.asyncCall(call), [done = std::move(done)](const QDBusMessage& reply) {
        if (done)
            done(isReply(reply), isReply(reply) ? QString() : errorOf(reply));
    });
}

void LinuxLoginManager::whenAnswered(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> handler)
{
    // The watcher is a child of this object, and the connection's context is this object, so a
    // reply arriving after destruction reaches no handler.
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, handler = std::move(handler)] {
        // deleteLater is used because the watcher is still emitting finished. The reply is read
        // before the watcher is deleted.
        watcher->deleteLater();
        handler(watcher->reply());
    });
}

}  // namespace keldrin

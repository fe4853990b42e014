#include "platform/os/SystemdAccountProgramStarter.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace keldrin {

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");

// The D-Bus shapes of StartTransientUnit's arguments.
struct UnitProperty {
    QString name;
    QDBusVariant value;
};
using UnitProperties = QList<UnitProperty>;  // a(sv)

struct ExecCommand {
    QString path;
    QStringList arguments;
    bool ignoreFailure = false;
};
using ExecCommands = QList<ExecCommand>;  // a(sbas)

struct AuxiliaryUnit {
    QString name;
    UnitProperties properties;
};
using AuxiliaryUnits = QList<AuxiliaryUnit>;  // a(sa(sv))

}  // namespace

}  // namespace keldrin

Q_DECLARE_METATYPE(keldrin::UnitProperty)
Q_DECLARE_METATYPE(keldrin::ExecCommand)
Q_DECLARE_METATYPE(keldrin::AuxiliaryUnit)

namespace keldrin {

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const UnitProperty& property)
{
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, UnitProperty& property)
{
    argument.beginStructure();
    argument >> property.name >> property.value;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ExecCommand& command)
{
    argument.beginStructure();
    argument << command.path << command.arguments << command.ignoreFailure;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ExecCommand& command)
{
    argument.beginStructure();
    argument >> command.path >> command.arguments >> command.ignoreFailure;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const AuxiliaryUnit& unit)
{
    argument.beginStructure();
    argument << unit.name << unit.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AuxiliaryUnit& unit)
{
    argument.beginStructure();
    argument >> unit.name >> unit.properties;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<UnitProperty>();
        qDBusRegisterMetaType<UnitProperties>();
        qDBusRegisterMetaType<ExecCommand>();
        qDBusRegisterMetaType<ExecCommands>();
        qDBusRegisterMetaType<AuxiliaryUnit>();
        qDBusRegisterMetaType<AuxiliaryUnits>();
        return true;
    }();
    (void)registered;
}

template <typename Value>
UnitProperty unitProperty(const char* name, const Value& value)
{
    return UnitProperty{QLatin1String(name), QDBusVariant(QVariant::fromValue(value))};
}

QString errorOf(const QDBusMessage& message)
{
    return message.errorName() + QStringLiteral(": ") + message.errorMessage();
}

}  // namespace

SystemdAccountProgramStarter::SystemdAccountProgramStarter(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{
    registerTypes();
    // Qt registers its D-Bus types on first use; a signal connection whose slot
    // takes one of them (QDBusObjectPath) fails silently before that.
    QDBusMetaType::typeToSignature(QMetaType::fromType<QDBusObjectPath>());
    bus_.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("JobRemoved"), this,
                 SLOT(onJobRemoved(quint32, QDBusObjectPath, QString, QString)));
}

bool SystemdAccountProgramStarter::systemdRuns()
{
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

void SystemdAccountProgramStarter::startAs(const AccountLaunch& launch, Done done)
{
    if (!subscribed_) {
        // systemd sends its job signals only to subscribed clients.
        bus_.asyncCall(
            QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("Subscribe")));
        subscribed_ = true;
    }
    const QString unit = QStringLiteral("keldrin-enforcer-%1-%2-%3.service")
                             .arg(launch.account.uid)
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(++started_);
    UnitProperties properties{
        unitProperty("Description", QStringLiteral("Keldrin enforcer of %1").arg(launch.account.name)),
        unitProperty("ExecStart", ExecCommands{ExecCommand{launch.program, {launch.program}, false}}),
        unitProperty("Type", QStringLiteral("exec")),
        unitProperty("User", QString::number(launch.account.uid)),
        unitProperty("Group", QString::number(launch.account.gid)),
        unitProperty("Environment", launch.environment),
        unitProperty("Slice", QStringLiteral("user-%1.slice").arg(launch.account.uid)),
        unitProperty("CollectMode", QStringLiteral("inactive-or-failed")),
    };
    if (QDir(launch.account.home).exists())
        properties.append(unitProperty("WorkingDirectory", launch.account.home));

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("StartTransientUnit"));
    call << unit << QStringLiteral("fail") << QVariant::fromValue(properties) << QVariant::fromValue(AuxiliaryUnits{});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, unit, done = std::move(done)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (done)
                done(false, QStringLiteral("systemd refused unit %1: %2").arg(unit, errorOf(reply)));
            return;
        }
        jobs_.insert(reply.arguments().constFirst().value<QDBusObjectPath>().path(), {unit, done});
    });
}

void SystemdAccountProgramStarter::onJobRemoved(quint32, const QDBusObjectPath& job, const QString&, const QString& result)
{
    const auto found = jobs_.find(job.path());
    if (found == jobs_.end())
        return;
    const auto [unit, done] = std::move(found.value());
    jobs_.erase(found);
    if (!done)
        return;
    if (result == QLatin1String("done"))
        done(true, QStringLiteral("unit %1").arg(unit));
    else
        done(false, QStringLiteral("unit %1: %2").arg(unit, result));
}

}  // namespace keldrin

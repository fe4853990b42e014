// Starting a program as another account: by the guard itself, and through
// systemd (a stand-in on a private bus).

#include "platform/os/ForkingAccountProgramStarter.h"
#include "platform/os/LinuxAccountDirectory.h"
#include "platform/os/SystemdAccountProgramStarter.h"
#include "tests/support/PrivateBusTest.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace keldrin::test {
namespace {

const QString kProbe = QStringLiteral(KELDRIN_START_PROBE);

struct Answer {
    bool done = false;
    bool started = false;
    QString detail;
};

AccountProgramStarter::Done recordInto(Answer& answer)
{
    return [&answer](bool started, const QString& detail) { answer = Answer{true, started, detail}; };
}

TEST(ForkingAccountProgramStarter, StartsTheProgramAsTheAccountWithOnlyTheGivenEnvironment)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a program as another account needs root";
    const std::optional<AccountEntry> nobody = LinuxAccountDirectory().lookUp(QStringLiteral("nobody"));
    ASSERT_TRUE(nobody.has_value());
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString out = dir.filePath(QStringLiteral("probe.txt"));
    // A copy the account may run, whatever the modes of the build folder.
    const QString probe = dir.filePath(QStringLiteral("start_probe"));
    ASSERT_TRUE(QFile::copy(kProbe, probe));
    QFile(probe).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

    ForkingAccountProgramStarter starter;
    Answer answer;
    starter.startAs(AccountLaunch{*nobody, probe, {QStringLiteral("PROBE_OUT=") + out, QStringLiteral("A=b c")}},
                    recordInto(answer));
    EXPECT_FALSE(answer.done) << "answered from within the call";
    ASSERT_TRUE(waitUntil([&] { return answer.done; }));
    EXPECT_TRUE(answer.started) << answer.detail.toStdString();
    EXPECT_TRUE(answer.detail.startsWith(QLatin1String("process "))) << answer.detail.toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFile(out).size() > 0; }, 10000));

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), QStringLiteral("uid=%1/%1 gid=%2/%2").arg(nobody->uid).arg(nobody->gid));
    EXPECT_FALSE(lines.value(1).contains(QLatin1String("0,")) && lines.value(1).startsWith(QLatin1String("groups=0,")))
        << "kept root's groups: " << lines.value(1).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("cwd=/"))) << "nobody's home does not exist";
    QStringList environment;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("env ")))
            environment.append(line.mid(4));
    EXPECT_EQ(environment, (QStringList{QStringLiteral("PROBE_OUT=") + out, QStringLiteral("A=b c")}));
}

TEST(ForkingAccountProgramStarter, AProgramThatCannotRunIsReported)
{
    ForkingAccountProgramStarter starter;
    const AccountEntry self{QStringLiteral("self"), ::getuid(), ::getgid(), QStringLiteral("/"), {::getgid()}};
    for (const QString& program : {QStringLiteral("/nonexistent/kdnwatch"), QStringLiteral("kdnwatch"),
                                   QStringLiteral("/etc/hostname")}) {
        Answer answer;
        starter.startAs(AccountLaunch{self, program, {}}, recordInto(answer));
        ASSERT_TRUE(waitUntil([&] { return answer.done; }));
        EXPECT_FALSE(answer.started) << program.toStdString();
    }
}

// The unit systemd is asked for: the program, the account, the environment.
using SystemdAccountProgramStarterTest = PrivateBusTest;

TEST_F(SystemdAccountProgramStarterTest, AsksSystemdForATransientServiceOfTheAccount)
{
    ASSERT_TRUE(logind_.startSystemdManager()) << logind_.error().toStdString();
    SystemdAccountProgramStarter starter(logind_.bus());
    const AccountEntry kid{QStringLiteral("kid"), 1001, 1001, QStringLiteral("/nonexistent"), {1001}};
    Answer answer;
    starter.startAs(AccountLaunch{kid, QStringLiteral("/opt/k/kdnwatch"), {QStringLiteral("DISPLAY=:0")}},
                    recordInto(answer));
    ASSERT_TRUE(waitUntil([&] { return answer.done; }));
    EXPECT_TRUE(answer.started) << answer.detail.toStdString();

    const QList<QVariantList> calls = logind_.systemdCallsOf(QStringLiteral("StartTransientUnit"));
    ASSERT_EQ(calls.size(), 1);
    const QString unit = calls.constFirst().value(0).toString();
    EXPECT_TRUE(unit.startsWith(QLatin1String("keldrin-enforcer-1001-")) && unit.endsWith(QLatin1String(".service")))
        << unit.toStdString();
    EXPECT_EQ(answer.detail, QStringLiteral("unit ") + unit);
    QMap<QString, QVariant> properties;
    const QDBusArgument list = calls.constFirst().value(2).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString name;
        QDBusVariant value;
        list.beginStructure();
        list >> name >> value;
        list.endStructure();
        properties.insert(name, value.variant());
    }
    list.endArray();
    EXPECT_EQ(properties.value(QStringLiteral("User")).toString(), QStringLiteral("1001"));
    EXPECT_EQ(properties.value(QStringLiteral("Environment")).toStringList(), QStringList{QStringLiteral("DISPLAY=:0")});
    EXPECT_EQ(properties.value(QStringLiteral("Slice")).toString(), QStringLiteral("user-1001.slice"));
    EXPECT_FALSE(properties.contains(QStringLiteral("WorkingDirectory"))) << "a home that does not exist";
    EXPECT_TRUE(properties.contains(QStringLiteral("ExecStart")));
}

TEST_F(SystemdAccountProgramStarterTest, AFailedJobIsReported)
{
    ASSERT_TRUE(logind_.startSystemdManager(QStringLiteral("failed"))) << logind_.error().toStdString();
    SystemdAccountProgramStarter starter(logind_.bus());
    Answer answer;
    starter.startAs(AccountLaunch{AccountEntry{QStringLiteral("kid"), 1001, 1001, {}, {}}, QStringLiteral("/opt/k/kdnwatch"), {}},
                    recordInto(answer));
    ASSERT_TRUE(waitUntil([&] { return answer.done; }));
    EXPECT_FALSE(answer.started);
    EXPECT_TRUE(answer.detail.endsWith(QLatin1String(": failed"))) << answer.detail.toStdString();
}

}  // namespace
}  // namespace keldrin::test

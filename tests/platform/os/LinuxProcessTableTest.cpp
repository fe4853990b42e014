#include "platform/os/LinuxProcessTable.h"
#include "tests/support/WriteFile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace keldrin::test {
namespace {

TEST(LinuxProcessTable, ReadsWhatTheGuardJudgesAProcessBy)
{
    QTemporaryDir proc;
    const QString folder = proc.filePath(QStringLiteral("4321"));
    QDir().mkpath(folder + QStringLiteral("/ns"));
    writeFile(folder + QStringLiteral("/status"), "Name:\tkdnwatch\nState:\tT (stopped)\nTracerPid:\t77\nUid:\t1001\t1002\t1002\t1002\n");
    QFile::link(QStringLiteral("/opt/keldrin/kdnwatch (deleted)"), folder + QStringLiteral("/exe"));
    QFile::link(QStringLiteral("mnt:[4026531841]"), folder + QStringLiteral("/ns/mnt"));
    QFile::link(QStringLiteral("user:[4026531837]"), folder + QStringLiteral("/ns/user"));
    writeFile(folder + QStringLiteral("/cgroup"), "0::/user.slice/user-1001.slice/session-3.scope\n");
    writeFile(folder + QStringLiteral("/cmdline"), QByteArray("/opt/keldrin/kdnwatch\0--version\0", 32));
    writeFile(folder + QStringLiteral("/environ"), QByteArray("DISPLAY=:0\0XAUTHORITY=/home/kid/.Xauthority\0DISPLAY=:9\0junk\0", 61));

    const LinuxProcessTable table(proc.path());
    const ProcessRecord record = table.process(4321);
    EXPECT_EQ(record.pid, 4321);
    EXPECT_EQ(record.realUid, 1001u);
    EXPECT_EQ(record.effectiveUid, 1002u);
    EXPECT_EQ(record.state, 'T');
    EXPECT_TRUE(record.traced);
    EXPECT_EQ(table.argumentsOf(4321), QStringList{QStringLiteral("--version")});
    EXPECT_EQ(record.image, QStringLiteral("/opt/keldrin/kdnwatch"));
    EXPECT_EQ(table.namespacesOf(4321).mount, 4026531841u);
    EXPECT_EQ(table.namespacesOf(4321).user, 4026531837u);
    EXPECT_EQ(table.controlGroupOf(4321), QStringLiteral("0::/user.slice/user-1001.slice/session-3.scope"));
    const QMap<QString, QString> environment = table.environmentOf(4321);
    EXPECT_EQ(environment.value(QStringLiteral("DISPLAY")), QStringLiteral(":0")) << "the first definition counts";
    EXPECT_EQ(environment.value(QStringLiteral("XAUTHORITY")), QStringLiteral("/home/kid/.Xauthority"));
    EXPECT_EQ(environment.size(), 2);
    EXPECT_EQ(table.process(99).pid, 0) << "no such process";
}

TEST(LinuxProcessTable, FindsThisProcessAmongItsAccountsOnTheRealSystem)
{
    const LinuxProcessTable table;
    const QList<ProcessRecord> own = table.processesOf(::geteuid());
    const auto self = std::find_if(own.begin(), own.end(), [](const ProcessRecord& r) { return r.pid == ::getpid(); });
    ASSERT_NE(self, own.end());
    EXPECT_EQ(self->image, QCoreApplication::applicationFilePath());
    EXPECT_EQ(self->state, 'R');
    EXPECT_NE(table.namespacesOf(::getpid()).mount, 0u);
    EXPECT_EQ(table.environmentOf(::getpid()).value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
}

}  // namespace
}  // namespace keldrin::test

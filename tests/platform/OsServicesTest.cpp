#include "platform/ProgramFolder.h"
#include "platform/os/LinuxAccounts.h"
#include "platform/os/TerminationSignals.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace keldrin::test {
namespace {

TEST(LinuxAccountsTest, LastLoggedOnUserDropsTheLocalPrefix)
{
    QTemporaryDir dir;
    Registry registry(dir.path(), QStringLiteral("kid"));
    registry.writeString(RegistryRoot::LocalMachine,
                         QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI"),
                         QStringLiteral("LastLoggedOnUser"), QStringLiteral(".\\kid"));
    const LinuxAccounts accounts(registry);
    EXPECT_EQ(accounts.lastLoggedOnUser(), QStringLiteral("kid"));
    EXPECT_FALSE(accounts.processUserName().isEmpty());
}

TEST(ProgramFolderTest, JoinsSystemPaths)
{
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    };
    for (const Case& c : {Case{"/opt/k", "Profile\\", "/opt/k/Profile/"},
                          Case{"/opt/k/Profile/", "\\KIDS.kdn", "/opt/k/Profile/KIDS.kdn"},
                          Case{"/opt/k", "Log\\Log_kid.mdb", "/opt/k/Log/Log_kid.mdb"}}) {
        EXPECT_EQ(joinPath(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), QString::fromUtf8(c.joined));
    }
}

TEST(ProgramFolderTest, ResolvesFileNamesWithoutLetterCase)
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("kids.kdn"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(resolveCaseInsensitive(dir.filePath(QStringLiteral("KIDS.kdn"))),
              dir.filePath(QStringLiteral("kids.kdn")));
    EXPECT_EQ(resolveCaseInsensitive(dir.filePath(QStringLiteral("OTHER.kdn"))),
              dir.filePath(QStringLiteral("OTHER.kdn")));
}

TEST(TerminationSignalsTest, SignalArrivesOnTheEventLoop)
{
    TerminationSignals signals_;
    QList<int> received;
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, [&received](int n) { received.append(n); });
    ::raise(SIGHUP);
    QElapsedTimer timer;
    timer.start();
    while (received.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, QList<int>{SIGHUP});
}

}  // namespace
}  // namespace keldrin::test

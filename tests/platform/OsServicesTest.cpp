/*
 * Checks small platform services: LinuxAccounts reading a value from the registry store, the path
 * helpers of ProgramFolder, and TerminationSignals turning a Unix signal into a Qt signal on the
 * event loop. Each test builds its own temporary folders or objects and shares no state with the
 * others.
 */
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

#include <fcntl.h>
#include <unistd.h>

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
    // Backslashes become slashes, the separator at the join is not doubled, and a trailing
    // separator is kept.
    for (const Case& c : {Case{"/opt/k", "Profile\\", "/opt/k/Profile/"},
                          Case{"/opt/k/Profile/", "\\KIDS.kdn", "/opt/k/Profile/KIDS.kdn"},
                          Case{"/opt/k", "Log\\Log_kid.mdb", "/opt/k/Log/Log_kid.mdb"}}) {
        EXPECT_EQ(joinPath(QString::fromUtf8(c.first), QString::fromUtf8(c.second)), QString::fromUtf8(c.joined));
    }
}

TEST(ProgramFolderTest, ResolvesFileNamesWithoutLetterCase)
{
    QTemporaryDir dir;
    // Only the lower-case name exists; the upper-case request resolves to it, and a name with no
    // match comes back unchanged.
    QFile(dir.filePath(QStringLiteral("kids.kdn"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(resolveCaseInsensitive(dir.filePath(QStringLiteral("KIDS.kdn"))),
              dir.filePath(QStringLiteral("kids.kdn")));
    EXPECT_EQ(resolveCaseInsensitive(dir.filePath(QStringLiteral("OTHER.kdn"))),
              dir.filePath(QStringLiteral("OTHER.kdn")));
}

// An installed program folder reaches its writable parts through links of its
// own; a root process opens such a folder without following a link at its
// last component, so the path must already be the link's target.
TEST(ProgramFolderTest, GoesThroughTheFoldersOwnLinks)
{
    QTemporaryDir installed;
    QTemporaryDir variable;
    ASSERT_TRUE(QDir(variable.path()).mkpath(QStringLiteral("Log/inner")));
    ASSERT_TRUE(QFile::link(variable.filePath(QStringLiteral("Log")), installed.filePath(QStringLiteral("Log"))));
    // A link further down is never followed: Log is writable by every account.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), variable.filePath(QStringLiteral("Log/trap"))));
    const ProgramFolder folder(installed.path());
    struct Case {
        const char* relative;
        QString expected;
    };
    // Only the folder's own link Log is replaced by its target; trap stays a plain path component,
    // and sr.dll, which is no link, stays in the installed folder.
    for (const Case& c : {Case{"Log\\Log_kid.mdb", variable.filePath(QStringLiteral("Log/Log_kid.mdb"))},
                          Case{"Log", variable.filePath(QStringLiteral("Log"))},
                          Case{"Log/trap/passwd", variable.filePath(QStringLiteral("Log/trap/passwd"))},
                          Case{"sr.dll", installed.filePath(QStringLiteral("sr.dll"))}}) {
        EXPECT_EQ(folder.file(QString::fromUtf8(c.relative)), c.expected) << c.relative;
    }
    const QByteArray log = QFile::encodeName(folder.file(QStringLiteral("Log")));
    // O_NOFOLLOW fails on a link as the last component, so success shows that the returned path is
    // the target itself.
    const int fd = ::open(log.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    EXPECT_GE(fd, 0) << log.constData();
    if (fd >= 0)
        ::close(fd);
}

TEST(TerminationSignalsTest, SignalArrivesOnTheEventLoop)
{
    TerminationSignals signals_;
    QList<int> received;
    // Raising SIGHUP relies on signals_ having taken over the signal; otherwise its default action
    // would end the test process.
    QObject::connect(&signals_, &TerminationSignals::terminationRequested, [&received](int n) { received.append(n); });
    ::raise(SIGHUP);
    QElapsedTimer timer;
    timer.start();
    // Events are processed in slices of up to 50 ms until the signal number arrives or 5 s pass.
    while (received.isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, QList<int>{SIGHUP});
}

}  // namespace
}  // namespace keldrin::test

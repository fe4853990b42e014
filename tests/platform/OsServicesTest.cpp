#include "platform/ProgramFolder.h"
#include "platform/os/LinuxAccounts.h"
#include "platform/os/SingleInstanceLock.h"
#include "platform/os/TerminationSignals.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <unistd.h>

namespace keldrin::test {
namespace {

TEST(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kdnwatch.lock"));
    auto first = std::make_unique<SingleInstanceLock>(path);
    ASSERT_TRUE(first->tryAcquire());

    SingleInstanceLock second(path);
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_TRUE(second.errorText().startsWith(QStringLiteral("another instance")));

    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

// The lock may lie in /tmp: a name another account took first (a link to a
// file it wants made, or a file of its own) is an error, never followed.
TEST(SingleInstanceLockTest, UnopenableOrForeignFileIsAnErrorNotAnotherInstance)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made-through-the-link"));
    const QString link = dir.filePath(QStringLiteral("link.lock"));
    ASSERT_TRUE(QFile::link(made, link));
    std::vector<QString> paths{QStringLiteral("/nonexistent-folder/kdnwatch.lock"), link};
    if (::geteuid() == 0) {
        const QString foreign = dir.filePath(QStringLiteral("foreign.lock"));
        QFile(foreign).open(QIODevice::WriteOnly);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
        paths.push_back(foreign);
    }
    for (const QString& path : paths) {
        SingleInstanceLock lock(path);
        EXPECT_FALSE(lock.tryAcquire()) << path.toStdString();
        EXPECT_TRUE(lock.errorText().startsWith(QStringLiteral("cannot open"))) << path.toStdString();
    }
    EXPECT_FALSE(QFile::exists(made));
}

TEST(SingleInstanceLockTest, DefaultPathSeparatesProgramFoldersButNotDisplays)
{
    EXPECT_NE(SingleInstanceLock::defaultPath(QStringLiteral("kdnwatch"), QStringLiteral("/opt/a")),
              SingleInstanceLock::defaultPath(QStringLiteral("kdnwatch"), QStringLiteral("/opt/a/b")));
    // A second log-on of the account (another display, its own environment)
    // must meet the first one's lock.
    const QString first = SingleInstanceLock::defaultPath(QStringLiteral("kdnwatch"), QStringLiteral("/opt/a"));
    const std::pair<const char*, const char*> otherEnvironment[] = {
        {"DISPLAY", ":7"}, {"XDG_RUNTIME_DIR", "/var/tmp"}, {"TMPDIR", "/var/tmp"}};
    std::vector<std::optional<QByteArray>> saved;
    for (const auto& [name, value] : otherEnvironment) {
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    const QString second = SingleInstanceLock::defaultPath(QStringLiteral("kdnwatch"), QStringLiteral("/opt/a"));
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(otherEnvironment[i].first, *saved[i]);
        else
            qunsetenv(otherEnvironment[i].first);
    }
    EXPECT_EQ(first, second);
}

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

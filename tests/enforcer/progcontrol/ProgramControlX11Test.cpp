// The program control on a real X server (an Xvfb of the test's own): the hook
// library's notifications, the processes behind the windows, closing, and a
// picture of the screen, and what a child's forbidden program tried so as not
// to be judged. Drives and the companion stay fakes.

#include "enforcer/SubsystemContexts.h"
#include "enforcer/progcontrol/ProgramControl.h"
#include "platform/os/HookWindowNotifications.h"
#include "platform/os/LinuxProcesses.h"
#include "platform/os/LinuxScreenCapture.h"
#include "platform/os/LinuxWindowSystem.h"
#include "platform/x11/XcbConnection.h"
#include "tests/enforcer/core/EnforcerFixture.h"
#include "tests/platform/x11/EventLoopWait.h"
#include "tests/platform/x11/TestClient.h"
#include "tests/platform/x11/XvfbServer.h"
#include "tests/support/FakeDiskSpace.h"
#include "tests/support/FakeDriveLocks.h"
#include "tests/support/FakeProgramStarter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstdlib>

namespace keldrin::test {
namespace {

const QString kClientPath = QFileInfo(QStringLiteral(KELDRIN_X11_TEST_CLIENT)).canonicalFilePath();

class ProgramControlX11Test : public EnforcerFixture {
protected:
    void SetUp() override
    {
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed (" << XvfbServer::kPath << "); the X11 tests need it";
        server = std::make_unique<XvfbServer>();
        ASSERT_TRUE(server->running()) << server->error();
        ::setenv("DISPLAY", server->display().c_str(), 1);
        std::string error;
        display = x11::XcbConnection::open(server->display().c_str(), error);
        ASSERT_TRUE(display) << error;
        windows = std::make_unique<LinuxWindowSystem>(display, processes);
        capture = std::make_unique<LinuxScreenCapture>(display);
        profile = createProfile();
    }

    // The hook library is one per process: the next test's SetKeyHook must
    // find it stopped, or it would go on watching this test's server.
    void TearDown() override { notifications.stop(); }

    void start(const QString& policy)
    {
        dir.runSql(profile, QStringLiteral("UPDATE Users SET %1 WHERE Names='kid'").arg(policy));
        serv = makeEnforcer();
        auto subsystem = std::make_unique<enforcer::ProgramControl>(enforcer::programControlContext(
            *serv,
            enforcer::ProgramControlPlatform{notifications, *windows, processes, drives, *capture, disk, starter}, {}));
        control = subsystem.get();
        serv->addSubsystem(std::move(subsystem));
        serv->startUp();
        notifications.start(0x42);  // the hook link's SetKeyHook at the load
        ASSERT_TRUE(notifications.hasWindowSource()) << notifications.windowSourceText().toStdString();
    }

    std::unique_ptr<TestClient> startClient(const QStringList& arguments = {}, const QString& program = {})
    {
        auto client = std::make_unique<TestClient>(server->display(), arguments, program);
        EXPECT_TRUE(client->started());
        return client;
    }

    // The child's copy of the (allowed) test client, under its name, in a
    // folder below /tmp: one the account can write.
    QString childsCopy()
    {
        const QString copy = dir.file(QStringLiteral("bin/") + QFileInfo(kClientPath).fileName());
        EXPECT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        EXPECT_TRUE(QFile::copy(kClientPath, copy));
        return copy;
    }

    int clientRows(const QString& where)
    {
        return countRows(
            QStringLiteral("select count(*) from APPLICATIONS where APPNAME='%1' and %2").arg(kClientPath, where));
    }
    bool rowsReach(const QString& where, int count)
    {
        return waitUntil([&] { return clientRows(where) == count; }, 10000);
    }

    std::unique_ptr<XvfbServer> server;
    std::shared_ptr<x11::XcbConnection> display;
    LinuxProcesses processes;
    std::unique_ptr<LinuxWindowSystem> windows;
    std::unique_ptr<LinuxScreenCapture> capture;
    HookWindowNotifications notifications;
    FakeDriveLocks drives;
    FakeDiskSpace disk;
    FakeProgramStarter starter;
    QString profile;
    std::unique_ptr<Enforcer> serv;
    enforcer::ProgramControl* control = nullptr;
};

TEST_F(ProgramControlX11Test, EveryWindowOfAnAllowedClientMakesARowWithItsEnd)
{
    start(QStringLiteral("EnableProgs=-1, EnabledProgs='%1;'").arg(kClientPath));
    auto client = startClient({"--windows", "3"});
    ASSERT_TRUE(rowsReach(QStringLiteral("WORKTIME=0"), 3));
    clock.advanceSeconds(90);
    ASSERT_TRUE(client->command("destroy"));
    // The three rows started at the same (fake) instant: the end of each
    // window updates the rows with the latest start, all three.
    EXPECT_TRUE(rowsReach(QStringLiteral("abs(WORKTIME * 86400 - 90) < 0.01"), 3));
    EXPECT_TRUE(client->running());
}

TEST_F(ProgramControlX11Test, ForbiddenClientIsClosedPolitelyOrKilled)
{
    start(QStringLiteral("EnableProgs=-1, EnabledProgs='chess.exe;'"));
    auto polite = startClient({"--protocol", "delete"});
    ASSERT_TRUE(polite->waitForEnd(5000)) << serv->diagnostics().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(polite->exitStatus(), QProcess::NormalExit);

    auto stubborn = startClient({"--protocol", "ignore"});
    ASSERT_TRUE(stubborn->waitForEnd(5000));
    EXPECT_EQ(stubborn->exitStatus(), QProcess::CrashExit);  // SIGKILL after the second
    EXPECT_FALSE(stubborn->deleteRequests().isEmpty());

    // Both windows made their row and ended it when they went away.
    EXPECT_TRUE(rowsReach(QStringLiteral("1=1"), 2));
    EXPECT_TRUE(waitUntil(
        [&] { return serv->diagnostics().lines().contains(QStringLiteral("program killed: ") + kClientPath); }, 5000));
}

// What the child's forbidden program (a copy of an allowed one, under its
// name, in a folder of the account's) did so as not to be judged; each time it
// is closed.
struct ChildsTrick {
    const char* name;
    QStringList arguments;
    bool beforeTheEnforcer;
};

void PrintTo(const ChildsTrick& trick, std::ostream* out)
{
    *out << trick.name;
}

class ChildsTrickTest : public ProgramControlX11Test, public ::testing::WithParamInterface<ChildsTrick> {};

TEST_P(ChildsTrickTest, TheForbiddenProgramIsClosedAnyway)
{
    const ChildsTrick& trick = GetParam();
    const QString copy = childsCopy();
    std::unique_ptr<TestClient> forbidden;
    if (trick.beforeTheEnforcer)
        forbidden = startClient(trick.arguments, copy);
    start(QStringLiteral("EnableProgs=-1, EnabledProgs='%1;'").arg(kClientPath));
    if (!trick.beforeTheEnforcer)
        forbidden = startClient(trick.arguments, copy);
    const auto allowed = startClient();

    EXPECT_TRUE(forbidden->waitForEnd(10000)) << serv->diagnostics().lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return serv->diagnostics().lines().contains(QStringLiteral("program closed: ") + copy); }, 5000));
    EXPECT_TRUE(allowed->running());
}

INSTANTIATE_TEST_SUITE_P(Tricks, ChildsTrickTest,
                         ::testing::Values(ChildsTrick{"NoneButTheAllowedName", {}, false},
                                           ChildsTrick{"ADockWindow", {"--type", "dock"}, false},
                                           ChildsTrick{"AnOverrideRedirectWindow", {"--override-redirect", "1"}, false},
                                           ChildsTrick{"ClaimsToBeTheWindowManager", {"--claim-wm", "1"}, false},
                                           ChildsTrick{"StartedBeforeTheEnforcer", {}, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ProgramControlX11Test, ScreenshotHasTheScreensSize)
{
    const QString base = dir.file(QStringLiteral("shots"));
    ASSERT_TRUE(QDir().mkpath(base));
    dir.runSql(profile, QStringLiteral("UPDATE main SET makescreen=-1, screenpath='%1'").arg(base));
    start(QStringLiteral("EnableProgs=0"));
    control->screenshots().ScreenShotTimerTimer();

    const QStringList pictures = QDir(base + QStringLiteral("/kid")).entryList(QDir::Files);
    ASSERT_EQ(pictures.size(), 1) << shownErrors.join(QLatin1Char('\n')).toStdString();
    QFile file(base + QStringLiteral("/kid/") + pictures.front());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    EXPECT_TRUE(header.startsWith("BM"));
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData() + 18), 800);
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData() + 22), 600);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 28), 24);
}

}  // namespace
}  // namespace keldrin::test

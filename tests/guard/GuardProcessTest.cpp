// The keldrin-guard program itself, on a private bus with a logind mock: it
// finds a restricted session without an enforcer, has it locked and stops in
// order on SIGTERM.

#include "tests/guard/GuardEventNames.h"
#include "tests/support/MockLogind.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace keldrin::test {
namespace {

// KELDRIN_GUARD_PROGRAM is a macro supplied at build time that gives the path of the guard program
// under test.
const QString kGuard = QStringLiteral(KELDRIN_GUARD_PROGRAM);

TEST(GuardProcess, LocksARestrictedSessionWithoutAnEnforcerAndStopsInOrder)
{
    // The guard only runs as root, so for any other user the test is skipped instead of failing.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the guard runs as root only";
    MockLogind logind;
    // Lacking a private bus only skips the test. Once the bus is up, a logind that fails to start
    // is a failure.
    if (!logind.startBus())
        GTEST_SKIP() << "no private logind: " << logind.error().toStdString();
    ASSERT_TRUE(logind.startLogind()) << logind.error().toStdString();
    // The session c1 of uid 65534 is active on :0, and the profile row for "nobody" restricts it.
    // The root session r1 on :1 has no row.
    logind.addGraphicalSession(QStringLiteral("c1"), 65534, QStringLiteral("nobody"), true,
                                                     QStringLiteral(":0"));
    logind.addGraphicalSession(QStringLiteral("r1"), 0, QStringLiteral("root"), false, QStringLiteral(":1"));

    TempProgramFolder program;
    const QString profile = program.createProfile(QStringLiteral("KIDS"));
    program.runSql(profile, QStringLiteral("INSERT INTO Users (Names, Actions) VALUES ('nobody', '0')"));
    program.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\r\n"
                                            "\"ProfileList_Text\"=\"KIDS\"\r\n"));
    QTemporaryDir state;

    QProcess guard;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), logind.address());
    guard.setProcessEnvironment(environment);
    guard.setProcessChannelMode(QProcess::ForwardedChannels);
    // In a network namespace of its own: whatever its web filter installs stays there.
    guard.start(QStringLiteral("/usr/bin/unshare"),
                {QStringLiteral("--net"), kGuard, QStringLiteral("--foreground"), QStringLiteral("--program-folder"),
                 program.path(), QStringLiteral("--state-dir"), state.path()});
    ASSERT_TRUE(guard.waitForStarted());

    const QString manager = QLatin1String(MockLogind::kManagerPath);
    // The test waits up to 20 s for the first LockSession call on the manager object.
    EXPECT_TRUE(waitUntil([&] { return !logind.callsOf(manager, QStringLiteral("LockSession")).isEmpty(); }, 20000));
    for (const QVariantList& call : logind.callsOf(manager, QStringLiteral("LockSession")))
        EXPECT_EQ(call.value(0).toString(), QStringLiteral("c1")) << "only the restricted session is held";

    // terminate sends SIGTERM. The guard must exit normally with code 0 within 10 s.
    guard.terminate();
    ASSERT_TRUE(guard.waitForFinished(10000));
    EXPECT_EQ(guard.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guard.exitCode(), 0);
    // The event log must begin with the start event and end with the stop event, with the missing
    // enforcer and the failed start logged in between.
    const QStringList events = guardEventNames(state.filePath(QStringLiteral("guard.db")));
    EXPECT_EQ(events.value(0), QStringLiteral("GUARD STARTED"));
    EXPECT_TRUE(events.contains(QStringLiteral("ENFORCER MISSING")));
    EXPECT_TRUE(events.contains(QStringLiteral("ENFORCER NOT STARTED"))) << "the folder has no kdnwatch";
    EXPECT_EQ(events.constLast(), QStringLiteral("GUARD STOPPED"));
}

}  // namespace
}  // namespace keldrin::test

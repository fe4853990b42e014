/*
 * Drives LinuxDesktopNotifications against a mock notification daemon on a private bus provided by
 * MockLogind. One test starts the daemon and checks the arguments of the recorded call. The other
 * leaves the daemon out and checks that notify returns at once and that the failure arrives later
 * through the failed signal. Each test is skipped when no private bus can start, and teardown
 * checks that nothing connected to the machine's own bus.
 */
#include "platform/os/LinuxDesktopNotifications.h"
#include "tests/support/MockLogind.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace keldrin::test {
namespace {

// LinuxDesktopNotifications against python3-dbusmock's notification daemon on
// a private bus.
class LinuxDesktopNotificationsTest : public ::testing::Test {
protected:
    // QCoreApplication keeps references to argc and argv, so they are static and outlive every
    // test. Only one application object may exist per process, hence the check.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "linux_desktop_notifications_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives as long as the program
    }

    void SetUp() override
    {
        if (!bus_.startBus())
            GTEST_SKIP() << "no private bus: " << bus_.error().toStdString();
    }
    // Each test fails if any connection tried the machine's bus rather than the private one.
    void TearDown() override { EXPECT_EQ(bus_.machineBusAttempts(), 0) << "a connection to the machine's bus"; }

    MockLogind bus_;
};

TEST_F(LinuxDesktopNotificationsTest, NotificationReachesTheService)
{
    ASSERT_TRUE(bus_.startNotificationDaemon()) << bus_.error().toStdString();
    LinuxDesktopNotifications notifications(bus_.bus());
    notifications.notify(QStringLiteral("Keldrin"), QStringLiteral("A break is due in 5 minutes."));
    // The call is asynchronous, so the test waits for the mock daemon to record it.
    ASSERT_TRUE(waitUntil([&] { return !bus_.notifications().isEmpty(); }));
    const QVariantList call = bus_.notifications().constFirst();
    // The freedesktop Notify method takes eight arguments: app name, replaced id, icon, summary,
    // body, actions, hints and timeout. Index 0 is the app name, 3 the summary and 4 the body.
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("Keldrin"));
    EXPECT_EQ(call[3].toString(), QStringLiteral("Keldrin"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("A break is due in 5 minutes."));
}

// No daemon is started here, so the call has no receiver on the bus.
TEST_F(LinuxDesktopNotificationsTest, WithoutTheServiceNothingWaitsAndTheFailureIsTold)
{
    LinuxDesktopNotifications notifications(bus_.bus());
    QStringList failures;
    QObject::connect(&notifications, &LinuxDesktopNotifications::failed,
                     [&](const QString& text) { failures.append(text); });
    QElapsedTimer took;
    took.start();
    notifications.notify(QStringLiteral("Keldrin"), QStringLiteral("Today's time ends in 1 minute."));
    // notify must not block waiting for a reply. The error comes afterwards, from the event loop,
    // through the failed signal.
    EXPECT_LT(took.elapsed(), 1000) << "the call does not wait for an answer";
    EXPECT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
}

}  // namespace
}  // namespace keldrin::test

/*
 * Tests LinuxLoginManager against a mock logind on a private bus from PrivateBusTest, whose checks
 * also cover attempts on the machine's own buses. The first test follows the session list as
 * sessions appear, change and go, with each change reaching the manager asynchronously. The second
 * test sends lock, terminate and power requests, then checks both the answers given to the
 * callbacks and the calls logind recorded, including a method made to fail.
 */
#include "platform/os/LinuxLoginManager.h"
#include "tests/support/PrivateBusTest.h"

#include <gtest/gtest.h>


namespace keldrin::test {
namespace {

// LinuxLoginManager against python3-dbusmock's logind on a private bus; every
// test also checks that nothing tried the machine's own buses.
class LinuxLoginManagerTest : public PrivateBusTest {
protected:
    void SetUp() override
    {
        // A GTEST_SKIP in the base SetUp only leaves that function, so this SetUp must check
        // IsSkipped itself before starting logind.
        PrivateBusTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    }

    // Returns a copy of the session with this id from the manager's current list, or nothing when
    // the id is absent.
    static std::optional<LoginSession> find(const LinuxLoginManager& manager, const QString& id)
    {
        for (const LoginSession& session : manager.sessions())
            if (session.id == id)
                return session;
        return std::nullopt;
    }
};

TEST_F(LinuxLoginManagerTest, FollowsTheSessionsOfEveryAccount)
{
    logind_.addGraphicalSession(QStringLiteral("3"), 1001, QStringLiteral("kid"), true, QStringLiteral(":0"));
    LinuxLoginManager manager(logind_.bus());
    // The manager learns of sessions over the bus, so the test waits until the list fills.
    ASSERT_TRUE(waitUntil([&] { return manager.sessions().size() == 1; }));
    const LoginSession kid = manager.sessions().constFirst();
    // Fields from logind for session 3, including seat0, type x11, class user, state active and
    // display :0.
    EXPECT_EQ(kid, (LoginSession{QStringLiteral("3"), 1001, QStringLiteral("kid"), QStringLiteral("seat0"),
                                 QStringLiteral("x11"), QStringLiteral("user"), QStringLiteral("active"), true,
                                 QStringLiteral(":0"), 1}));
    EXPECT_TRUE(kid.isGraphical());

    // A session logging on later, a change of the session in front, one going.
    const QString parent =
        logind_.addGraphicalSession(QStringLiteral("4"), 1000, QStringLiteral("parent"), true, QStringLiteral(":1"));
    ASSERT_TRUE(waitUntil([&] { return find(manager, QStringLiteral("4")).has_value(); }));
    logind_.setProperty(QStringLiteral("/org/freedesktop/login1/session/3"), QStringLiteral("Active"), false);
    ASSERT_TRUE(waitUntil([&] { return !find(manager, QStringLiteral("3"))->active; }));
    // A session in state closing no longer counts as graphical.
    logind_.setProperty(parent, QStringLiteral("State"), QStringLiteral("closing"));
    ASSERT_TRUE(waitUntil([&] { return !find(manager, QStringLiteral("4"))->isGraphical(); }));
    logind_.removeSession(QStringLiteral("4"));
    ASSERT_TRUE(waitUntil([&] { return !find(manager, QStringLiteral("4")).has_value(); }));
    EXPECT_EQ(manager.sessions().size(), 1);
}

TEST_F(LinuxLoginManagerTest, RequestsReachLogindAndARefusalIsAnswered)
{
    LinuxLoginManager manager(logind_.bus());
    const QString path = QLatin1String(MockLogind::kManagerPath);
    QStringList answers;
    // Builds a callback for each request that records its label with accepted, or refused followed
    // by the error text.
    const auto note = [&answers](const char* what) {
        return [&answers, what](bool accepted, const QString& error) {
            answers.append(QLatin1String(what) + (accepted ? QStringLiteral(" accepted") : QStringLiteral(" refused: ") + error));
        };
    };
    manager.lockSession(QStringLiteral("3"), note("lock"));
    manager.terminateSession(QStringLiteral("3"), note("terminate"));
    manager.requestPower(LoginManager::PowerAction::Reboot, note("reboot"));
    manager.requestPower(LoginManager::PowerAction::PowerOff, note("power off"));
    // All four answers arrive asynchronously, and the list order shows the order they came in.
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (QStringList{QStringLiteral("lock accepted"), QStringLiteral("terminate accepted"),
                                    QStringLiteral("reboot accepted"), QStringLiteral("power off accepted")}));
    EXPECT_EQ(logind_.callsOf(path, "LockSession"), QList<QVariantList>{{QStringLiteral("3")}});
    EXPECT_EQ(logind_.callsOf(path, "TerminateSession"), QList<QVariantList>{{QStringLiteral("3")}});
    // logind's power methods take a single interactive flag, and the manager passes false.
    EXPECT_EQ(logind_.callsOf(path, "Reboot"), QList<QVariantList>{{false}}) << "nobody is asked for a password";

    // Makes Suspend, with boolean signature, fail with the given D-Bus error name, and the refused
    // answer must start with that name.
    logind_.refuseManagerMethod(QStringLiteral("Suspend"), QStringLiteral("b"),
                                QStringLiteral("org.freedesktop.login1.OperationInProgress"));
    answers.clear();
    manager.requestPower(LoginManager::PowerAction::Suspend, note("suspend"));
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_TRUE(answers.constFirst().startsWith(
        QLatin1String("suspend refused: org.freedesktop.login1.OperationInProgress")))
        << answers.constFirst().toStdString();
}

}  // namespace
}  // namespace keldrin::test

#include "platform/os/LinuxSession.h"
#include "tests/support/MockLogind.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace keldrin::test {
namespace {

// LinuxSession against python3-dbusmock's logind on a private bus. Every test
// also checks that nothing tried the machine's own buses.
class LinuxSessionTest : public ::testing::Test {
protected:
    // An event loop without a GUI application, which could reach the desktop's bus.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "linux_session_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);  // lives as long as the program
    }

    void SetUp() override
    {
        if (!logind_.startBus())
            GTEST_SKIP() << "no private logind: " << logind_.error().toStdString();
    }
    void TearDown() override { EXPECT_EQ(logind_.machineBusAttempts(), 0) << "a connection to the machine's bus"; }

    bool reached(const QString& path, const char* method, qsizetype times = 1)
    {
        return waitUntil([&] { return logind_.callsOf(path, QLatin1String(method)).size() == times; });
    }

    MockLogind logind_;
    const quint32 uid_ = ::getuid();
};

TEST_F(LinuxSessionTest, RequestsReachLogindForTheSessionOfThisProcess)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    const QString named = logind_.addSession(QStringLiteral("c2"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    qputenv("XDG_SESSION_ID", "c2");  // set by the account itself: not to be followed

    LinuxSession session(logind_.bus());
    EXPECT_TRUE(session.lock()) << "made while the session is looked up: sent once it is found";
    ASSERT_TRUE(reached(own, "Lock"));

    const QString manager = QLatin1String(MockLogind::kManagerPath);
    const struct {
        const char* name;
        bool (Session::*request)();
        QString path;
        const char* method;
        qsizetype calls;
    } rows[] = {
        {"lock", &Session::lock, own, "Lock", 2},
        {"logOff", &Session::logOff, own, "Terminate", 1},
        {"reboot", &Session::reboot, manager, "Reboot", 1},
        {"powerOff", &Session::powerOff, manager, "PowerOff", 1},
        {"suspend", &Session::suspend, manager, "Suspend", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE((session.*row.request)());
        ASSERT_TRUE(reached(row.path, row.method, row.calls));
        if (row.path == manager) {
            EXPECT_EQ(logind_.callsOf(row.path, QLatin1String(row.method)).constFirst(), QVariantList{false})
                << "never interactive";
        }
    }
    EXPECT_EQ(logind_.methodsCalledOn(named), QStringList());
}

TEST_F(LinuxSessionTest, OutsideASessionTheUsersDisplaySessionIsUsed)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString display = logind_.addSession(QStringLiteral("c3"), uid_, true);
    logind_.answerSessionOfThisProcess({});
    logind_.setDisplaySession(uid_, QStringLiteral("c3"), display);

    LinuxSession session(logind_.bus());
    ASSERT_TRUE(waitUntil([&] { return session.sessionPath() == display; }));
    EXPECT_TRUE(session.logOff());
    EXPECT_TRUE(reached(display, "Terminate"));
}

TEST_F(LinuxSessionTest, WithoutASessionSessionRequestsAreRefusedUntilALookupFindsOne)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    logind_.addSession(QStringLiteral("c4"), uid_, false);  // the user, with no display session
    logind_.answerSessionOfThisProcess({});
    LinuxSession session(logind_.bus());
    QStringList failures;
    QObject::connect(&session, &LinuxSession::failed, [&](const QString& text) { failures.append(text); });
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));

    EXPECT_TRUE(session.canTakeInput()) << "a state that cannot be told does not hold the user off";
    EXPECT_TRUE(session.powerOff()) << "the machine's requests need no session";
    EXPECT_TRUE(reached(QLatin1String(MockLogind::kManagerPath), "PowerOff"));

    // A refused request starts a new lookup, which finds the session logind has now.
    const QString own = logind_.addSession(QStringLiteral("c5"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    EXPECT_FALSE(session.lock());
    ASSERT_TRUE(waitUntil([&] { return session.sessionPath() == own; }));
    EXPECT_TRUE(session.lock());
    EXPECT_TRUE(reached(own, "Lock"));
}

TEST_F(LinuxSessionTest, InputFollowsActiveAndLockedHint)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    logind_.setProperty(own, QStringLiteral("LockedHint"), true);

    LinuxSession session(logind_.bus());
    EXPECT_TRUE(session.canTakeInput()) << "not known yet";
    ASSERT_TRUE(waitUntil([&] { return !session.canTakeInput(); })) << "the state read when the session is found";

    const struct {
        const char* property;
        bool value;
        bool canTakeInput;
    } changes[] = {
        {"LockedHint", false, true},
        {"Active", false, false},
        {"Active", true, true},
        {"LockedHint", true, false},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(std::string(change.property) + (change.value ? "=true" : "=false"));
        logind_.setProperty(own, QLatin1String(change.property), change.value);
        EXPECT_TRUE(waitUntil([&] { return session.canTakeInput() == change.canTakeInput; }));
    }
}

TEST_F(LinuxSessionTest, StateAnnouncedByAnotherProgramIsIgnored)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    logind_.setProperty(own, QStringLiteral("LockedHint"), true);
    LinuxSession session(logind_.bus());
    ASSERT_TRUE(waitUntil([&] { return !session.canTakeInput(); })) << "the state read when the session is found";

    QDBusConnection other = QDBusConnection::connectToBus(logind_.address(), QStringLiteral("other-program"));
    QDBusMessage forged = QDBusMessage::createSignal(own, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    forged << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{QStringLiteral("Active"), false}}
           << QStringList();
    ASSERT_TRUE(other.send(forged));
    other.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"));  // the bus has passed it on

    // logind's own announcement comes after the forged one; with the forged
    // "Active=false" taken, the session would stay unable to take input.
    logind_.setProperty(own, QStringLiteral("LockedHint"), false);
    EXPECT_TRUE(waitUntil([&] { return session.canTakeInput(); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("other-program"));
}

}  // namespace
}  // namespace keldrin::test

/*
 * Runs LinuxSession and LinuxDesktopNotifications against mocked logind and notification services
 * on a private bus. Each test starts the mock and registers sessions along with the answer logind
 * gives for this process. It then builds the object under test on the mock's bus and uses
 * waitUntil to wait for calls the mock records or for the object's state to change. roundTrip
 * orders the checks: it waits for a logind reply, so signals logind sent earlier are dispatched
 * before isInFront is read.
 */
#include "platform/os/LinuxSession.h"
#include "platform/os/LinuxDesktopNotifications.h"
#include "tests/support/PrivateBusTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>

#include <unistd.h>

namespace keldrin::test {
namespace {

// LinuxSession against python3-dbusmock's logind on a private bus (and, below,
// the desktop notifications against its notification daemon). Every test also
// checks that nothing tried the machine's own buses.
class LinuxSessionTest : public PrivateBusTest {
protected:
    // True once the mock has recorded exactly `times` calls of method on path; a count above times
    // never satisfies it.
    bool reached(const QString& path, const char* method, qsizetype times = 1)
    {
        return waitUntil([&] { return logind_.callsOf(path, QLatin1String(method)).size() == times; });
    }

    // Waits for an answer of logind on the session's connection: every signal
    // logind sent before has been handed to the session by then.
    void roundTrip(const LinuxSession& session)
    {
        // The reply comes from logind after any signal it sent earlier, so once the reply has
        // arrived, processEvents hands those signals to the session.
        QDBusMessage ping =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), session.sessionPath(),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        ping << QStringLiteral("org.freedesktop.login1.Session");
        QDBusPendingCallWatcher watcher(logind_.bus().asyncCall(ping));
        ASSERT_TRUE(waitUntil([&] { return watcher.isFinished(); }));
        QCoreApplication::processEvents();
    }

    // Sessions are registered under this process's real uid, so the lookup finds them as this
    // user's.
    const quint32 uid_ = ::getuid();
};

TEST_F(LinuxSessionTest, RequestsReachLogindForTheSessionOfThisProcess)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    const QString named = logind_.addSession(QStringLiteral("c2"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    // Pointing the environment at the other session checks that only logind's answer picks the
    // session.
    qputenv("XDG_SESSION_ID", "c2");  // set by the account itself: not to be followed

    LinuxSession session(logind_.bus());
    EXPECT_TRUE(session.lock()) << "made while the session is looked up: sent once it is found";
    // A count of exactly one shows the early lock was sent once, after the lookup.
    ASSERT_TRUE(reached(own, "Lock"));

    const QString manager = QLatin1String(MockLogind::kManagerPath);
    // Session requests go to the session's own path and machine requests to the manager path; lock
    // expects 2 because the early lock above is already counted.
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
        // Only manager calls carry the flag, and the first recorded call's arguments must be just
        // false.
        if (row.path == manager) {
            EXPECT_EQ(logind_.callsOf(row.path, QLatin1String(row.method)).constFirst(), QVariantList{false})
                << "never interactive";
        }
    }
    // The session named by XDG_SESSION_ID received nothing.
    EXPECT_EQ(logind_.methodsCalledOn(named), QStringList());
}

TEST_F(LinuxSessionTest, OutsideASessionTheUsersDisplaySessionIsUsed)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString display = logind_.addSession(QStringLiteral("c3"), uid_, true);
    // An empty answer means this process belongs to no session, so the lookup must use the user's
    // display session instead.
    logind_.answerSessionOfThisProcess({});
    logind_.setDisplaySession(uid_, QStringLiteral("c3"), display);

    LinuxSession session(logind_.bus());
    // sessionPath becomes the display session once the lookup ends, and logOff then goes there.
    ASSERT_TRUE(waitUntil([&] { return session.sessionPath() == display; }));
    EXPECT_TRUE(session.logOff());
    EXPECT_TRUE(reached(display, "Terminate"));
}

TEST_F(LinuxSessionTest, WithoutASessionSessionRequestsAreRefusedUntilALookupFindsOne)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    logind_.addSession(QStringLiteral("c4"), uid_, false);  // the user, with no display session
    // logind answers no session for this process, and the user's only session is no display
    // session, so the lookup ends by emitting failed.
    logind_.answerSessionOfThisProcess({});
    LinuxSession session(logind_.bus());
    QStringList failures;
    QObject::connect(&session, &LinuxSession::failed, [&](const QString& text) { failures.append(text); });
    // The failed signal marks the end of the first lookup; only after it do the checks below mean
    // a refusal.
    ASSERT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));

    EXPECT_FALSE(session.isInFront().has_value()) << "a state that cannot be told is no answer";
    EXPECT_TRUE(session.powerOff()) << "the machine's requests need no session";
    EXPECT_TRUE(reached(QLatin1String(MockLogind::kManagerPath), "PowerOff"));

    // A refused request starts a new lookup, which finds the session logind has now.
    const QString own = logind_.addSession(QStringLiteral("c5"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    // Refused while no session is known, but the refusal starts the lookup that now finds own.
    EXPECT_FALSE(session.lock());
    ASSERT_TRUE(waitUntil([&] { return session.sessionPath() == own; }));
    EXPECT_TRUE(session.lock());
    EXPECT_TRUE(reached(own, "Lock"));
}

TEST_F(LinuxSessionTest, InFrontFollowsActiveAndNotTheLockedHintTheAccountCanSet)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    // Registered with false, so the state read when the session is found is not in front.
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, false);
    logind_.answerSessionOfThisProcess(own);

    LinuxSession session(logind_.bus());
    EXPECT_FALSE(session.isInFront().has_value()) << "not known yet";
    ASSERT_TRUE(waitUntil([&] { return session.isInFront() == false; })) << "the state read when the session is found";

    // The session's own account may call SetLockedHint: it changes nothing here.
    QDBusMessage hint = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), own,
                                                       QStringLiteral("org.freedesktop.login1.Session"),
                                                       QStringLiteral("SetLockedHint"));
    // Asks to set the hint to true; the step using it expects isInFront to stay true.
    hint << true;
    const struct {
        const char* step;
        std::function<void()> act;
        bool inFront;
    } steps[] = {
        {"switched to", [&] { logind_.setProperty(own, QStringLiteral("Active"), true); }, true},
        {"locked hint set by the account", [&] { logind_.bus().call(hint); }, true},
        {"switched away", [&] { logind_.setProperty(own, QStringLiteral("Active"), false); }, false},
        {"switched back", [&] { logind_.setProperty(own, QStringLiteral("Active"), true); }, true},
    };
    // Each step changes a property or sends the hint, then roundTrip makes sure the resulting
    // signal reached the session before the state is compared.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        roundTrip(session);
        EXPECT_TRUE(waitUntil([&] { return session.isInFront() == step.inFront; }));
    }
}

TEST_F(LinuxSessionTest, StateAnnouncedByAnotherProgramIsIgnored)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    LinuxSession session(logind_.bus());
    ASSERT_TRUE(waitUntil([&] { return session.isInFront() == true; })) << "the state read when the session is found";

    // A separate connection gets its own unique bus name, so its signal does not come from
    // logind's name even though path and interface match.
    QDBusConnection other = QDBusConnection::connectToBus(logind_.address(), QStringLiteral("other-program"));
    QDBusMessage forged = QDBusMessage::createSignal(own, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    forged << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{QStringLiteral("Active"), false}}
           << QStringList();
    // The forged signal claims that own became inactive; the session must keep reporting true.
    ASSERT_TRUE(other.send(forged));
    other.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1"));  // the bus has passed it on
    roundTrip(session);  // and our connection has handed it to the session
    EXPECT_EQ(session.isInFront(), true);
    QDBusConnection::disconnectFromBus(QStringLiteral("other-program"));
}

TEST_F(LinuxSessionTest, RequestsLogindRefusesOrLeavesUnansweredReachTheHandler)
{
    ASSERT_TRUE(logind_.startLogind()) << logind_.error().toStdString();
    const QString own = logind_.addSession(QStringLiteral("c1"), uid_, true);
    logind_.answerSessionOfThisProcess(own);
    // PowerOff now fails with AccessDenied, and Suspend sleeps a second before answering, so with
    // the 300 passed to the session below it counts as unanswered.
    logind_.replaceManagerMethod(QStringLiteral("PowerOff"), QStringLiteral("b"),
                                 QStringLiteral("raise dbus.exceptions.DBusException('Access denied', "
                                                "name='org.freedesktop.DBus.Error.AccessDenied')"));
    logind_.replaceManagerMethod(QStringLiteral("Suspend"), QStringLiteral("b"),
                                 QStringLiteral("import time\ntime.sleep(1)"));
    LinuxSession session(logind_.bus(), 300);
    QList<SessionRequest> failed;
    // The handler receives each request that logind refused or did not answer; the test collects
    // them by kind.
    session.setRequestFailedHandler([&](SessionRequest request, const QString&) { failed.append(request); });

    // In this order: the mock answers one call at a time.
    EXPECT_TRUE(session.reboot());
    EXPECT_TRUE(session.powerOff()) << "handed over; the refusal comes later";
    // Suspend comes last, because its sleep would otherwise hold up the answers to the earlier
    // calls past the wait too.
    EXPECT_TRUE(session.suspend());
    ASSERT_TRUE(waitUntil([&] { return failed.size() == 2; }));
    EXPECT_TRUE(failed.contains(SessionRequest::PowerOff));
    EXPECT_TRUE(failed.contains(SessionRequest::Suspend)) << "no answer in time";
    EXPECT_TRUE(reached(QLatin1String(MockLogind::kManagerPath), "Reboot"));
    // Reboot did reach the mock, and its success added nothing to failed.
    EXPECT_EQ(failed.size(), 2) << "the accepted reboot is no failure";
}

// LinuxDesktopNotifications against the notification daemon of the same mocks.
using LinuxDesktopNotificationsTest = LinuxSessionTest;

TEST_F(LinuxDesktopNotificationsTest, NotificationReachesTheService)
{
    ASSERT_TRUE(logind_.startNotificationDaemon()) << logind_.error().toStdString();
    LinuxDesktopNotifications notifications(logind_.bus());
    // notify returns without waiting; the mock records the Notify call once it arrives.
    notifications.notify(QStringLiteral("Keldrin"), QStringLiteral("A break is due in 5 minutes."));
    ASSERT_TRUE(waitUntil([&] { return !logind_.notifications().isEmpty(); }));
    const QVariantList call = logind_.notifications().constFirst();
    // Notify of the desktop notifications interface takes eight arguments: the application name
    // first, the summary at index 3 and the body at index 4.
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("Keldrin"));
    EXPECT_EQ(call[3].toString(), QStringLiteral("Keldrin"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("A break is due in 5 minutes."));
}

TEST_F(LinuxDesktopNotificationsTest, WithoutTheServiceNothingWaitsAndTheFailureIsTold)
{
    // No notification daemon is started, so the call has no receiver on the bus.
    LinuxDesktopNotifications notifications(logind_.bus());
    QStringList failures;
    QObject::connect(&notifications, &LinuxDesktopNotifications::failed,
                     [&](const QString& text) { failures.append(text); });
    QElapsedTimer took;
    took.start();
    notifications.notify(QStringLiteral("Keldrin"), QStringLiteral("Today's time ends in 1 minute."));
    // The failure arrives later through the failed signal, not as a delay in notify.
    EXPECT_LT(took.elapsed(), 1000) << "the call does not wait for an answer";
    EXPECT_TRUE(waitUntil([&] { return !failures.isEmpty(); }));
}

}  // namespace
}  // namespace keldrin::test

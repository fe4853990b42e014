// Runs the real kdnwatch program in a temporary program folder and watches what
// it writes: start, single instance, reload on a profile change, orderly exit;
// and what the account can do before it starts (its environment, processes
// that look like a running enforcer) changes none of that.

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "platform/os/Accounts.h"
#include "platform/x11/TopLevelWindows.h"
#include "platform/x11/XcbConnection.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/platform/x11/XvfbServer.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <ctime>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

class KdnwatchProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = systemProcessUserName();
        program = dir.file(QStringLiteral("kdnwatch"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KDNWATCH_PATH), program));
        dir.writeMachineHive(
            QStringLiteral(
                "[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\n"
                "\"ProfileList_Text\"=\"KIDS\"\n\n"
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI]\n"
                "\"LastLoggedOnUser\"=\".\\\\%1\"\n")
                .arg(user));
        profile = dir.createProfile(QStringLiteral("KIDS"));
        dir.runSql(profile,
                   QStringLiteral("INSERT INTO main (password) VALUES ('x');"
                                  "INSERT INTO Users (Names, EnableTime) VALUES ('%1', -1);")
                       .arg(user));
    }

    void TearDown() override
    {
        for (QProcess* process : {&first, &second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Starts `path` (the folder's kdnwatch unless told) without a display: it
    // runs headless. `extra` adds to (or, with an empty value, removes from)
    // the environment.
    void start(QProcess& process, const QStringList& arguments = {},
               const QList<std::pair<QString, QString>>& extra = {}, const QString& path = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The desktop proxy setting (written while a policy enables the
        // internet) must never reach the developer's own settings: the
        // enforcer's config folder is the test's, and no session bus answers.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + dir.file(QStringLiteral("no-bus")));
        for (const auto& [name, value] : extra) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        process.setProcessEnvironment(environment);
        process.start(path.isEmpty() ? program : path, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    bool started(int count)
    {
        return waitFor([&] { return events(logdb::kProgramStarted) == count; }, 10);
    }

    // The environment a process was started with (after a new start, the new one's).
    static QByteArrayList environmentOf(const QProcess& process)
    {
        QFile file(QStringLiteral("/proc/%1/environ").arg(process.processId()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().split('\0') : QByteArrayList();
    }

    int count(const QString& where)
    {
        const QString path = logdb::userLogPath(dir.path(), user);
        if (!QFile::exists(path))
            return 0;
        try {
            Connection connection(clock);
            connection.open(logdb::connectionText(path), OpenMode::ReadOnly);
            Query query(connection, QStringLiteral("select count(*) from ") + where);
            query.open();
            return static_cast<int>(query.field(0).asInt());
        } catch (const std::exception&) {
            return 0;  // the file is being created
        }
    }
    int events(const QString& message) { return count(QStringLiteral("mainlogbase where message='%1'").arg(message)); }

    // Polls until `done` holds or `seconds` pass (bounded; no fixed sleeps).
    static bool waitFor(const std::function<bool()>& done, int seconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < seconds * 1000) {
            if (done())
                return true;
            QThread::msleep(100);
        }
        return done();
    }

    TempProgramFolder dir;
    SystemClock clock;
    QString user;
    QString program;
    QString profile;
    QProcess first;
    QProcess second;
    QByteArray errors;
};

TEST_F(KdnwatchProcessTest, StartsOnceReloadsOnChangeAndEndsInOrder)
{
    start(first);
    ASSERT_TRUE(waitFor([&] { return events(logdb::kProgramStarted) == 1; }, 10));
    EXPECT_EQ(count(QStringLiteral("mainlogbase where action='START'")), 1);
    // The start-up writes its time row just after the start event.
    EXPECT_TRUE(waitFor(
        [&] { return count(QStringLiteral("TIMELOGING where WORKINDAY=0 and WORKINWEEK=0 and BONUS='TEST'")) == 1; },
        10));

    start(second);
    ASSERT_TRUE(second.waitForFinished(10000)) << "a second start ends at once";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().contains("kdnwatch: already running for this account"));
    EXPECT_EQ(events(logdb::kProgramStarted), 1);

    dir.runSql(profile, QStringLiteral("UPDATE Users SET EnableTime = 0;"));
    {
        QFile file(profile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(4), QFileDevice::FileModificationTime);
    }
    EXPECT_TRUE(waitFor([&] { return events(logdb::kProgramStarted) == 2; }, 12)) << "reload within one watch period";

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(count(QStringLiteral("mainlogbase where message='PROGRAM TERMINATED' and action='CLOSE'")), 1);
    EXPECT_TRUE(first.readAllStandardError().contains("kdnwatch: "));
}

TEST_F(KdnwatchProcessTest, HelpAndVersionAnswerWithoutStartingTheEnforcer)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("--help"), "Usage: kdnwatch"},
        {QStringLiteral("-h"), "Usage: kdnwatch"},
        {QStringLiteral("--version"), "kdnwatch " KELDRIN_VERSION},
    };
    for (const auto& [argument, answer] : cases) {
        QProcess process;
        start(process, {argument});
        ASSERT_TRUE(process.waitForFinished(10000)) << argument.toStdString();
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().startsWith(answer)) << argument.toStdString();
    }
    EXPECT_FALSE(QFile::exists(logdb::userLogPath(dir.path(), user))) << "the enforcer did not start";
}

TEST_F(KdnwatchProcessTest, AnIdleStartSaysWhichProfileItWaitsForAndWhere)
{
    QFile::remove(profile);
    start(first);
    ASSERT_TRUE(waitFor(
        [&] {
            first.waitForReadyRead(100);
            errors += first.readAllStandardError();
            return errors.contains("no profile loaded");
        },
        10));
    EXPECT_TRUE(errors.contains(QFile::encodeName(dir.file(QStringLiteral("Profile/KIDS.kdn"))))) << errors.constData();
}

// What a child ran before the enforcer's start, hoping it would take the
// enforcer for running already: each leaves the start alone.
TEST_F(KdnwatchProcessTest, OnlyARunningEnforcerOfThisFolderAndDisplayKeepsASecondStartAway)
{
    // A process of the account holding the lock file the enforcer once used.
    const QString runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    const QString lockPath =
        (QFileInfo(runtime).isDir() ? runtime : QStringLiteral("/tmp")) + QStringLiteral("/kdnwatch-held.lock");
    const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // A copy of the enforcer in a folder of the account's own (it idles there).
    TempProgramFolder ownFolder;
    const QString copy = ownFolder.file(QStringLiteral("kdnwatch"));
    ASSERT_TRUE(QFile::copy(program, copy));
    QProcess copied;
    start(copied, {}, {}, copy);
    // This folder's enforcer, held stopped.
    start(second);
    ASSERT_TRUE(started(1));
    // Stopped once its start-up writes are done (a stop inside a write would
    // hold the log).
    ASSERT_TRUE(waitFor([&] { return count(QStringLiteral("TIMELOGING")) == 1; }, 10));
    ::kill(static_cast<pid_t>(second.processId()), SIGSTOP);

    start(first);
    EXPECT_TRUE(started(2)) << "the enforcer started beside all three";
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(second.processId()), SIGCONT);
    copied.kill();
    copied.waitForFinished(5000);
    ::close(held);
    QFile::remove(lockPath);
}

TEST_F(KdnwatchProcessTest, TheAccountsEnvironmentChangesNeitherTimeNorWindowsNorLoadedCode)
{
    // A time zone 12 or more hours from the system's, and a library that puts
    // the wall clock 12 hours ahead.
    qunsetenv("TZ");
    ::tzset();
    const bool eastOfUtc = QDateTime::currentDateTime().offsetFromUtc() >= 0;
    const QString zone = eastOfUtc ? QStringLiteral("Etc/GMT+12") : QStringLiteral("Etc/GMT-12");
    start(first, {},
          {{QStringLiteral("TZ"), zone},
           {QStringLiteral("LD_PRELOAD"), QStringLiteral(KELDRIN_CLOCK_AHEAD_LIBRARY)},
           {QStringLiteral("QT_PLUGIN_PATH"), dir.path()},
           {QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory")}});
    ASSERT_TRUE(started(1));

    const QByteArrayList environment = environmentOf(first);
    for (const QByteArray& entry : environment) {
        for (const char* name : {"LD_PRELOAD=", "TZ=", "QT_PLUGIN_PATH=", "GSETTINGS_BACKEND="})
            EXPECT_FALSE(entry.startsWith(name)) << entry.constData();
    }
    EXPECT_TRUE(environment.contains("QT_QPA_PLATFORM=offscreen"));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains(QFileInfo(QStringLiteral(KELDRIN_CLOCK_AHEAD_LIBRARY)).fileName().toUtf8()));

    // The start was written at the system's local time.
    Connection connection(clock);
    connection.open(logdb::connectionText(logdb::userLogPath(dir.path(), user)), OpenMode::ReadOnly);
    Query query(connection, QStringLiteral("select DATETIME from mainlogbase where action='START'"));
    query.open();
    const double written = query.field(0).asDateTime().days();
    EXPECT_NEAR(written, clock.now().days(), 10.0 / (24 * 60)) << "within 10 minutes of the system's time";
}

TEST_F(KdnwatchProcessTest, TheLockWindowGoesToTheDisplayItWasStartedOnWhateverQtIsTold)
{
    if (!XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.running()) << xvfb.error();
    // Every hour of the week forbidden, with the lock window.
    QString schedule;
    for (int day = 0; day < 7; ++day) {
        for (int hour = 0; hour < 24; ++hour)
            schedule += QStringLiteral(";%1%2=1").arg(hour).arg(day);
    }
    dir.runSql(profile,
               QStringLiteral("UPDATE Users SET SheldueTime='%1', ShowMess=-1, CustMess='Break', "
                              "LongBreak='00:15:00' WHERE Names='%2'")
                   .arg(schedule, user));
    start(first, {},
          {{QStringLiteral("DISPLAY"), QString::fromStdString(xvfb.display())},
           {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    ASSERT_TRUE(started(1));

    std::string error;
    const auto x = x11::XcbConnection::open(xvfb.display().c_str(), error);
    ASSERT_TRUE(x) << error;
    const auto lockShown = [&] {
        for (xcb_window_t child : x11::rootChildren(*x)) {
            x11::XcbPointer<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(x->get(), xcb_get_window_attributes(x->get(), child), nullptr));
            x11::XcbPointer<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), child), nullptr));
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry->width == 800
                && geometry->height == 600)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitFor(lockShown, 15));
    first.kill();
    first.waitForFinished(5000);
}

}  // namespace
}  // namespace keldrin::test

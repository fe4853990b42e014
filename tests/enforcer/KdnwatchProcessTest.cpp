// Runs the real kdnwatch program in a temporary program folder and watches what
// it writes: start, single instance, reload on a profile change, orderly exit.

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "platform/os/Accounts.h"
#include "shared/LogDatabaseFormat.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <functional>
#include <utility>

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

    void start(QProcess& process, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The desktop proxy setting (written while a policy enables the
        // internet) must never reach the developer's own settings.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(5000));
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
    EXPECT_EQ(count(QStringLiteral("TIMELOGING where WORKINDAY=0 and WORKINWEEK=0 and BONUS='TEST'")), 1);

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

}  // namespace
}  // namespace keldrin::test

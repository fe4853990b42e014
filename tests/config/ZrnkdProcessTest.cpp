// The zrnkd program itself: started by anyone but root it ends at once,
// before touching the program folder, and says how to start it; --help
// answers anyone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

// Runs zrnkd with ARGUMENTS as the account nobody and waits for its end.
void runAsNobody(QProcess& zrnkd, const QStringList& arguments)
{
    zrnkd.setChildProcessModifier([] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(99);
    });
    zrnkd.start(QStringLiteral(ZRNKD_PATH), arguments);
    ASSERT_TRUE(zrnkd.waitForFinished(30000));
    EXPECT_EQ(zrnkd.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QStringLiteral(ZRNKD_PATH)).dir().filePath(QStringLiteral("Registry"))));
}

TEST(ZrnkdProcess, ANonAdministratorGetsOneLineOnHowToStartItAndNoWindow)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting zrnkd as another account needs root";
    QProcess zrnkd;
    runAsNobody(zrnkd, {});

    EXPECT_EQ(zrnkd.exitCode(), 1);
    EXPECT_TRUE(zrnkd.readAllStandardOutput().isEmpty());
    const QString error = QString::fromLocal8Bit(zrnkd.readAllStandardError());
    EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/usr/bin/pkexec ") + QStringLiteral(ZRNKD_PATH))) << error.toStdString();
}

TEST(ZrnkdProcess, HelpNamesEveryOptionForAnyAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting zrnkd as another account needs root";
    QProcess zrnkd;
    runAsNobody(zrnkd, {QStringLiteral("--help")});

    EXPECT_EQ(zrnkd.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(zrnkd.readAllStandardOutput());
    for (const char* option : {"--register-startup", "--report NAME", "--screenshot FILE", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

}  // namespace

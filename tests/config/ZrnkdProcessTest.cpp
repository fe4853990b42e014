// The zrnkd program itself: started by anyone but root it ends at once,
// before touching the program folder, and says how to start it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

TEST(ZrnkdProcess, ANonAdministratorGetsOneLineOnHowToStartItAndNoWindow)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting zrnkd as another account needs root";
    const QString program = QStringLiteral(ZRNKD_PATH);
    QProcess zrnkd;
    zrnkd.setChildProcessModifier([] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(99);
    });
    zrnkd.start(program, {});
    ASSERT_TRUE(zrnkd.waitForFinished(30000));

    EXPECT_EQ(zrnkd.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zrnkd.exitCode(), 1);
    EXPECT_TRUE(zrnkd.readAllStandardOutput().isEmpty());
    const QString error = QString::fromLocal8Bit(zrnkd.readAllStandardError());
    EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/usr/bin/pkexec ") + program)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(program).dir().filePath(QStringLiteral("Registry"))));
}

}  // namespace

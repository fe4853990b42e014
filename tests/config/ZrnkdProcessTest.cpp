// The zrnkd program itself: started by anyone but root it ends at once,
// before touching the program folder, and says how to start it; its
// command-line modes answer without a display.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {

// Used as both the group id and the user id of the child process, so zrnkd runs without root.
constexpr uid_t kNobody = 65534;

TEST(ZrnkdProcess, ANonAdministratorGetsOneLineOnHowToStartItAndNoWindow)
{
    // Only root can switch a child to another account, so every other runner skips the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting zrnkd as another account needs root";
    const QString program = QStringLiteral(ZRNKD_PATH);
    QProcess zrnkd;
    // The modifier runs in the child between fork and exec. The group is set before the user
    // because, once the user id is no longer root, the process can no longer change its group.
    // Exit code 99 marks a failed switch, which is distinct from the code 1 expected from zrnkd.
    zrnkd.setChildProcessModifier([] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(99);
    });
    // With no arguments, zrnkd starts in its default mode rather than one of the command-line
    // modes tested below.
    zrnkd.start(program, {});
    // Gives up after 30000 ms. It also returns false if the program never started, so either case
    // fails the test here.
    ASSERT_TRUE(zrnkd.waitForFinished(30000));

    EXPECT_EQ(zrnkd.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zrnkd.exitCode(), 1);
    EXPECT_TRUE(zrnkd.readAllStandardOutput().isEmpty());
    const QString error = QString::fromLocal8Bit(zrnkd.readAllStandardError());
    // Counting newlines checks that the message is exactly one line, not a usage text or a trace.
    EXPECT_EQ(error.count(QLatin1Char('\n')), 1) << error.toStdString();
    // The hint must name the full command: "/usr/bin/pkexec ", then the same program path that was
    // started.
    EXPECT_TRUE(error.contains(QStringLiteral("/usr/bin/pkexec ") + program)) << error.toStdString();
    // No "Registry" entry may appear in the folder that holds the program, which shows the run
    // ended before writing anything there.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(program).dir().filePath(QStringLiteral("Registry"))));
}

TEST(ZrnkdProcess, CommandLineModesAnswerWithoutADisplay)
{
    // Each case gives the arguments, whether to drop to kNobody first, the expected exit code, and
    // a text that must appear in the combined output.
    struct Case {
        QStringList arguments;
        bool asNobody;
        int exitCode;
        const char* output;  // in standard output or error
    };
    // Only "--help" runs as kNobody and exits 0. The two malformed calls run as root and exit 2:
    // one names an unknown account, the other has too few arguments.
    const Case cases[] = {
        {{QStringLiteral("--help")}, true, 0, "--protect ACCOUNT PATH"},
        {{QStringLiteral("--protect"), QStringLiteral("no-such-account-here"), QStringLiteral("/tmp")}, false, 2,
         "no account named no-such-account-here"},
        {{QStringLiteral("--unprotect"), QStringLiteral("only-one-argument")}, false, 2, "takes ACCOUNT PATH"},
    };
    // The cases are listed before the skip, so a runner without root still compiles and sees them.
    if (::geteuid() != 0)
        GTEST_SKIP() << "zrnkd's modes need root";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess zrnkd;
        // The child starts with the runner's environment minus the three variables a Qt program
        // could use to reach a display. The modes must still answer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        zrnkd.setProcessEnvironment(environment);
        if (c.asNobody)
            zrnkd.setChildProcessModifier([] {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(99);
            });
        zrnkd.start(QStringLiteral(ZRNKD_PATH), c.arguments);
        ASSERT_TRUE(zrnkd.waitForFinished(30000));

        EXPECT_EQ(zrnkd.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zrnkd.exitCode(), c.exitCode);
        // Standard output and standard error are joined because the expected text may be on either
        // stream.
        const QString output = QString::fromLocal8Bit(zrnkd.readAllStandardOutput() + zrnkd.readAllStandardError());
        EXPECT_TRUE(output.contains(QString::fromLatin1(c.output))) << output.toStdString();
    }
}

}  // namespace

#include "platform/os/LinuxProcesses.h"
#include "tests/platform/x11/EventLoopWait.h"
#include "tests/support/CloseOutcomePrinter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include <unistd.h>

namespace keldrin::test {
namespace {

// A /proc of the test's own: one folder per process with the entries the
// questions read.
class FakeProc {
public:
    void add(ProcessId pid, const QByteArray& exeTarget, const QByteArray& comm, const QByteArray& uidLine)
    {
        const QString folder = dir.filePath(QString::number(pid));
        QDir().mkpath(folder);
        if (!exeTarget.isEmpty())
            QFile::link(QString::fromLocal8Bit(exeTarget), folder + QStringLiteral("/exe"));
        write(folder + QStringLiteral("/comm"), comm);
        write(folder + QStringLiteral("/status"), "Name:\tx\nUmask:\t0022\n" + uidLine + "Gid:\t0\t0\t0\t0\n");
    }
    QString root() const { return dir.path(); }

private:
    static void write(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QTemporaryDir dir;
};

QByteArray uidLine(uint real, uint effective)
{
    return QStringLiteral("Uid:\t%1\t%2\t%2\t%2\n").arg(real).arg(effective).toLatin1();
}

TEST(LinuxProcessesTest, ImagePathIsTheExeLinkElseTheKernelsName)
{
    FakeProc proc;
    const uint me = ::getuid();
    proc.add(10, "/usr/bin/gedit", "gedit\n", uidLine(me, me));
    proc.add(11, "/opt/games/chess (deleted)", "chess\n", uidLine(me, me));
    proc.add(12, {}, "firefox-esr\n", uidLine(me, me));  // link unreadable: another account's process
    const LinuxProcesses processes(proc.root());

    const struct {
        const char* name;
        ProcessId pid;
        const char* path;
    } cases[] = {
        {"link", 10, "/usr/bin/gedit"},
        {"program replaced while running", 11, "/opt/games/chess"},
        {"no link: the name", 12, "firefox-esr"},
        {"gone", 13, ""},
        {"no process", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(processes.imagePath(c.pid), QString::fromLatin1(c.path)) << c.name;
}

TEST(LinuxProcessesTest, OnlyTheRealAndEffectiveUserMakeAProcessOurs)
{
    FakeProc proc;
    const uint me = ::getuid();
    const uint other = me + 1000;
    proc.add(20, "/usr/bin/a", "a", uidLine(me, me));
    proc.add(21, "/usr/bin/passwd", "passwd", uidLine(me, other));  // set-user-id program
    proc.add(22, "/usr/bin/b", "b", uidLine(other, other));
    const LinuxProcesses processes(proc.root());

    EXPECT_TRUE(processes.belongsToThisAccount(20));
    EXPECT_FALSE(processes.belongsToThisAccount(21));
    EXPECT_FALSE(processes.belongsToThisAccount(22));
    EXPECT_FALSE(processes.belongsToThisAccount(23)) << "gone";
}

TEST(LinuxProcessesTest, TheRealProcFileSystemNamesOurOwnProgram)
{
    const LinuxProcesses processes;
    EXPECT_EQ(processes.imagePath(::getpid()), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    EXPECT_TRUE(processes.belongsToThisAccount(::getpid()));
    EXPECT_TRUE(processes.isThisProcess(::getpid()));
}

TEST(LinuxProcessesTest, SystemProgramsLieWhereOnlyRootCanWrite)
{
    QTemporaryDir dir;  // below /tmp, which every account may write
    const QString copy = dir.filePath(QStringLiteral("sleep"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/sleep"), copy));
    const LinuxProcesses processes;
    const struct {
        const char* name;
        QString path;
        bool system;
    } cases[] = {
        {"system folder", QStringLiteral("/usr/bin/sleep"), true},
        {"system folder, written untidily", QStringLiteral("/usr//bin/../bin/sleep"), true},
        {"copy below a folder others may write", copy, false},
        {"bare name", QStringLiteral("sleep"), false},
        {"missing", QStringLiteral("/usr/bin/no-such-program-here"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(processes.isSystemProgram(c.path), c.system) << c.name;
}

class EndProcessTest : public ::testing::Test {
protected:
    // A child that runs /bin/sleep for `seconds`.
    std::unique_ptr<QProcess> sleeper(const QString& seconds)
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("/bin/sleep"), {seconds});
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // Asks `processes` to end `pid`; the outcome lands in the returned slot.
    std::shared_ptr<std::optional<CloseOutcome>> end(Processes& processes, ProcessId pid, int timeoutMs)
    {
        auto outcome = std::make_shared<std::optional<CloseOutcome>>();
        processes.endProcess(pid, timeoutMs, [outcome](CloseOutcome result) { *outcome = result; });
        EXPECT_FALSE(outcome->has_value()) << "reported from within endProcess";
        return outcome;
    }

    // Whether the child has ended (the event loop may have seen it end already).
    static bool ended(QProcess& child) { return child.state() == QProcess::NotRunning || child.waitForFinished(5000); }

    static bool reported(const std::shared_ptr<std::optional<CloseOutcome>>& outcome)
    {
        return waitUntil([&] { return outcome->has_value(); }, 10000);
    }
};

TEST_F(EndProcessTest, AProcessThatEndsWithinTheTimeIsNotKilled)
{
    LinuxProcesses processes;
    const auto child = sleeper(QStringLiteral("0.2"));
    const auto outcome = end(processes, child->processId(), 20000);
    ASSERT_TRUE(reported(outcome));
    EXPECT_EQ(**outcome, CloseOutcome::Ended);
    ASSERT_TRUE(ended(*child));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(processes.waiting(), 0);
}

TEST_F(EndProcessTest, AProcessStillRunningAtTheTimeoutIsKilledWithoutBlockingTheEventLoop)
{
    LinuxProcesses processes;
    const auto child = sleeper(QStringLiteral("60"));
    QElapsedTimer call;
    call.start();
    const auto outcome = end(processes, child->processId(), 300);
    EXPECT_LT(call.elapsed(), 300) << "endProcess returns at once";
    ASSERT_TRUE(reported(outcome));
    EXPECT_EQ(**outcome, CloseOutcome::Killed);
    ASSERT_TRUE(ended(*child));
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);
}

TEST_F(EndProcessTest, ASecondRequestJoinsTheFirstAndItsDeadline)
{
    LinuxProcesses processes;
    const auto child = sleeper(QStringLiteral("60"));
    const auto first = end(processes, child->processId(), 200);
    const auto second = end(processes, child->processId(), 60000);
    EXPECT_EQ(processes.waiting(), 1);
    ASSERT_TRUE(reported(first));
    ASSERT_TRUE(reported(second));
    EXPECT_EQ(**first, CloseOutcome::Killed);
    EXPECT_EQ(**second, CloseOutcome::Killed);
}

TEST_F(EndProcessTest, LeavesAloneItselfAndProcessesOfOtherAccounts)
{
    // The account is read from a proc tree that says the child is another user's.
    const auto child = sleeper(QStringLiteral("60"));
    FakeProc proc;
    proc.add(child->processId(), "/bin/sleep", "sleep", uidLine(::getuid() + 1000, ::getuid() + 1000));
    LinuxProcesses processes(proc.root());

    const auto other = end(processes, child->processId(), 0);
    const auto self = end(processes, ::getpid(), 0);
    ASSERT_TRUE(reported(other));
    ASSERT_TRUE(reported(self));
    EXPECT_EQ(**other, CloseOutcome::OtherAccount);
    EXPECT_EQ(**self, CloseOutcome::OwnProcess);
    EXPECT_EQ(child->state(), QProcess::Running);
}

TEST_F(EndProcessTest, AProcessWithoutWindowsIsListedAndAskedToEnd)
{
    LinuxProcesses processes;
    const auto child = sleeper(QStringLiteral("60"));
    const std::vector<ProcessId> own = processes.processesOfThisAccount();
    EXPECT_NE(std::find(own.begin(), own.end(), child->processId()), own.end());
    EXPECT_EQ(std::find(own.begin(), own.end(), ::getpid()), own.end());

    EXPECT_FALSE(processes.askToEnd(::getpid()));
    EXPECT_TRUE(processes.askToEnd(child->processId()));
    ASSERT_TRUE(ended(*child));
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);  // ended by the signal
}

TEST_F(EndProcessTest, AProcessThatIsGoneIsReportedAsNoProcess)
{
    LinuxProcesses processes;
    auto child = sleeper(QStringLiteral("0"));
    const ProcessId pid = child->processId();
    ASSERT_TRUE(ended(*child));  // and reaped
    const auto outcome = end(processes, pid, 1000);
    ASSERT_TRUE(reported(outcome));
    EXPECT_EQ(**outcome, CloseOutcome::NoProcess);
}

TEST_F(EndProcessTest, AWaitAbandonedWithItsObjectKillsNothing)
{
    const auto child = sleeper(QStringLiteral("60"));
    auto reportedAnything = std::make_shared<bool>(false);
    {
        LinuxProcesses processes;
        processes.endProcess(child->processId(), 0, [reportedAnything](CloseOutcome) { *reportedAnything = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(*reportedAnything);
    EXPECT_EQ(child->state(), QProcess::Running);
}

}  // namespace
}  // namespace keldrin::test

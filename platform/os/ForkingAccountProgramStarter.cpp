/*
 * Starts a program as another account through a double fork. The caller prepares every argument in
 * memory, forks a first child that starts a new session and forks the program's process, and reaps
 * that first child at once. Both children report through a close-on-exec pipe as fixed-size Report
 * records. The parent reads up to two of them until the pipe closes, which happens at a successful
 * execve or when every writer has exited. It then answers `done`, queued, with either the process
 * id or the step that failed and its error text.
 */
#include "platform/os/ForkingAccountProgramStarter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keldrin {

namespace {

// What the helper processes report through the status pipe.
enum class Step : int {
    Started = 0,  // value: the program's process id
    Fork,
    Groups,
    GroupId,
    UserId,
    Streams,
    Exec,
};

// One report is written by a single small write, so reports from the two children arrive whole and
// never interleave.
struct Report {
    Step step;
    int value;
};

const char* describe(Step step)
{
    switch (step) {
    case Step::Started:
        return "started";
    case Step::Fork:
        return "fork";
    case Step::Groups:
        return "setgroups";
    case Step::GroupId:
        return "setresgid";
    case Step::UserId:
        return "setresuid";
    case Step::Streams:
        return "/dev/null";
    case Step::Exec:
        return "execve";
    }
    return "?";
}

void sendReport(int fd, Step step, int value)
{
    const Report report{step, value};
    ssize_t written = 0;
    do
        written = ::write(fd, &report, sizeof report);
    while (written < 0 && errno == EINTR);
}

// Runs in the second child; only async-signal-safe calls from here on.
[[noreturn]] void becomeProgram(int statusFd, const char* program, char* const argv[], char* const envp[],
                                const char* home, const std::vector<gid_t>& groups, gid_t gid, uid_t uid)
{
    // Groups come first, then the group id, then the user id: once the user id is no longer root,
    // the process may not change its groups or group id any more.
    if (::setgroups(groups.size(), groups.data()) != 0) {
        sendReport(statusFd, Step::Groups, errno);
        ::_exit(127);
    }
    if (::setresgid(gid, gid, gid) != 0) {
        sendReport(statusFd, Step::GroupId, errno);
        ::_exit(127);
    }
    // Reads the ids back as well, so that a call reporting success without switching both ids also
    // stops the start.
    if (::setresuid(uid, uid, uid) != 0 || ::geteuid() != uid || ::getuid() != uid) {
        sendReport(statusFd, Step::UserId, errno);
        ::_exit(127);
    }
    // The account's home folder, else the root folder, which every account may enter.
    if ((home == nullptr || ::chdir(home) != 0) && ::chdir("/") != 0) {
        sendReport(statusFd, Step::Streams, errno);
        ::_exit(127);
    }
    const int null = ::open("/dev/null", O_RDWR);
    // The program gets /dev/null as its standard input, output and error.
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
        sendReport(statusFd, Step::Streams, errno);
        ::_exit(127);
    }
    ::umask(022);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    // Handlers are reset for every signal number; SIGKILL and SIGSTOP refuse the call, and that is
    // ignored.
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Every descriptor above the standard streams closes at execve (the status
    // pipe too, which tells the starter the program runs).
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(program, argv, envp);
    sendReport(statusFd, Step::Exec, errno);
    ::_exit(127);
}

}  // namespace

void ForkingAccountProgramStarter::startAs(const AccountLaunch& launch, Done done)
{
    // The answer is posted through `context_`, so `done` always runs later from the event loop and
    // never inside startAs; `done` is moved into the queued call, and each path below answers
    // once.
    const auto answer = [this, &done](bool started, const QString& detail) {
        if (done)
            QMetaObject::invokeMethod(
                &context_, [done = std::move(done), started, detail] { done(started, detail); }, Qt::QueuedConnection);
    };
    const QFileInfo file(launch.program);
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable()) {
        answer(false, QStringLiteral("%1 is no executable file").arg(launch.program));
        return;
    }

    // Everything the children need is prepared here: after fork only
    // async-signal-safe calls may run.
    const QByteArray program = QFile::encodeName(launch.program);
    // The program gets no arguments beyond its own path.
    std::vector<char*> argv{const_cast<char*>(program.constData()), nullptr};
    std::vector<QByteArray> environmentStore;
    for (const QString& pair : launch.environment)
        environmentStore.push_back(pair.toUtf8());
    std::vector<char*> envp;
    for (QByteArray& pair : environmentStore)
        envp.push_back(pair.data());
    envp.push_back(nullptr);
    const QByteArray home = QFile::encodeName(launch.account.home);
    std::vector<gid_t> groups(launch.account.groups.begin(), launch.account.groups.end());
    // With no supplementary groups, the primary group alone is passed to setgroups.
    if (groups.empty())
        groups.push_back(launch.account.gid);

    int status[2];
    // O_CLOEXEC keeps the pipe out of any program started elsewhere meanwhile; the second child
    // relies on it to close its end at execve.
    if (::pipe2(status, O_CLOEXEC) != 0) {
        answer(false, QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    const pid_t first = ::fork();
    if (first < 0) {
        const int error = errno;
        ::close(status[0]);
        ::close(status[1]);
        answer(false, QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    // The first child leaves the caller's session, forks the program, reports, and exits, so the
    // program is handed to another parent and never waits here as a zombie.
    if (first == 0) {
        ::close(status[0]);
        ::setsid();
        const pid_t second = ::fork();
        if (second == 0)
            becomeProgram(status[1], program.constData(), argv.data(), envp.data(),
                          home.isEmpty() ? nullptr : home.constData(), groups, launch.account.gid,
                          launch.account.uid);
        if (second < 0)
            sendReport(status[1], Step::Fork, errno);
        else
            sendReport(status[1], Step::Started, second);
        ::_exit(0);
    }

    ::close(status[1]);
    int firstStatus = 0;
    // Reaping the first child right away leaves no zombie; its report is already in the pipe or
    // never comes.
    while (::waitpid(first, &firstStatus, 0) < 0 && errno == EINTR) {
    }
    // One report carries the program's id (or the second fork's failure); a
    // second one comes only when the program could not be started. The pipe
    // ends when the program has run execve.
    Report reports[2]{};
    int count = 0;
    // A read of 0 bytes, meaning every write end is closed, or a partial record ends the loop; for
    // example, after a clean start only the Started record arrives and then the pipe closes at
    // execve.
    while (count < 2) {
        const ssize_t got = ::read(status[0], &reports[count], sizeof(Report));
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof(Report)))
            break;
        ++count;
    }
    ::close(status[0]);

    // The two processes write independently: the order of their reports is open.
    const Report* started = nullptr;
    const Report* failure = nullptr;
    for (int i = 0; i < count; ++i)
        (reports[i].step == Step::Started ? started : failure) = &reports[i];
    if (failure != nullptr) {
        answer(false, QStringLiteral("%1: %2").arg(QLatin1String(describe(failure->step)),
                                                   QString::fromLocal8Bit(std::strerror(failure->value))));
        return;
    }
    if (started == nullptr) {
        answer(false, QStringLiteral("the starting process ended without a report"));
        return;
    }
    answer(true, QStringLiteral("process %1").arg(started->value));
}

}  // namespace keldrin

/*
 * Runs the transparent listener as a child process and restarts it when it ends on its own. launch
 * binds the loopback sockets, and the child modifier moves them to descriptors 3 and up and drops
 * root before exec. It then starts the program and closes the guard's copies. The policy frame is
 * written to the child's standard input at each launch and whenever it changes. wanted_, set by
 * start and cleared by stop, gates both launch and the restart that ended() schedules through
 * restartTimer_. Standard error is cut into lines and passed to report_.
 */
#include "guard/webfilter/ListenerProcess.h"


#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace keldrin::guard {

namespace {

// The child finds its listening sockets from here on, as many as "--listening" says.
constexpr int kFirstListeningDescriptor = 3;
// A line longer than this is reported in pieces of this size.
constexpr qsizetype kMaxLineBytes = 1000;
constexpr int kStopWaitMs = 3000;

// A listening socket on the loopback address of one family; -1 with the
// reason in `error`.
int listenOn(int family, quint16 port, QString* error)
{
    const int descriptor = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // SO_REUSEADDR lets a restart bind the port again while connections of the previous listener
    // linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = 0;
    // Any family but AF_INET is built as IPv6; that socket is V6ONLY, so it takes only ::1 and
    // leaves IPv4 to the other socket.
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof in;
    } else {
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        in6.sin6_addr = in6addr_loopback;
        length = sizeof in6;
    }
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0
        || ::listen(descriptor, SOMAXCONN) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}  // namespace

// The empty environment and the root working directory apply to every start of the child.
ListenerProcess::ListenerProcess(Settings settings, Report report)
    : settings_(std::move(settings)), report_(std::move(report))
{
    restartTimer_.setSingleShot(true);
    connect(&restartTimer_, &QTimer::timeout, this, [this] {
        QString error;
        if (!launch(&error))
            report_(error);
    });
    connect(&process_, &QProcess::finished, this, &ListenerProcess::ended);
    connect(&process_, &QProcess::readyReadStandardError, this, &ListenerProcess::readDiagnostics);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessEnvironment(QProcessEnvironment());
    process_.setWorkingDirectory(QStringLiteral("/"));
}

ListenerProcess::~ListenerProcess()
{
    stop();
}

bool ListenerProcess::start(QString* error)
{
    // Only an explicit start resets the backoff; timer-driven launches keep the current delay.
    wanted_ = true;
    restartDelayMs_ = kFirstRestartMs;
    return launch(error);
}

bool ListenerProcess::launch(QString* error)
{
    // Does nothing when stopped or already running, so a timer that fires after stop() or after a
    // successful start changes nothing.
    if (!wanted_ || isRunning())
        return true;
    std::vector<int> sockets;
    QString why;
    const int ipv4 = listenOn(AF_INET, settings_.port, &why);
    if (ipv4 < 0) {
        *error = QStringLiteral("web filter listener: cannot listen on 127.0.0.1 port %1: %2").arg(settings_.port).arg(why);
        // A bind failure retries at the same delay, since only ended() doubles it, so a port that
        // stays taken is retried every restartDelayMs_.
        restartTimer_.start(restartDelayMs_);
        return false;
    }
    sockets.push_back(ipv4);
    // Without IPv6 on the loopback, IPv6 connections redirected to ::1 find
    // nobody and are refused, as they should be.
    const int ipv6 = listenOn(AF_INET6, settings_.port, &why);
    // An IPv6 failure is not an error: count is then 1 and the child gets descriptor 3 only.
    if (ipv6 >= 0)
        sockets.push_back(ipv6);

    const uid_t uid = settings_.uid;
    const gid_t gid = settings_.gid;
    const int count = static_cast<int>(sockets.size());
    const pid_t guard = ::getpid();
    // Everything is captured by value because the lambda runs in the forked child.
    process_.setChildProcessModifier([sockets, uid, gid, count, guard] {
        // In the child, before exec: only async-signal-safe calls.
        for (int i = 0; i < count; ++i) {
            const int target = kFirstListeningDescriptor + i;
            // For example, sockets {7, 8} become dup2(7, 3) and dup2(8, 4), whose copies lack
            // close-on-exec. A socket already at its target would be left as it is by dup2 and
            // keep SOCK_CLOEXEC, so its flag is cleared instead.
            if (sockets[i] == target ? ::fcntl(target, F_SETFD, 0) != 0 : ::dup2(sockets[i], target) < 0)
                ::_exit(126);
        }
        ::close_range(kFirstListeningDescriptor + count, ~0U, CLOSE_RANGE_CLOEXEC);
        // Groups and group id go first, because once the user id is dropped they can no longer be
        // changed.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        if (::getuid() != uid || ::geteuid() != uid || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            ::_exit(126);
        // A guard that dies leaves no listener behind holding the port.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the guard died before PR_SET_PDEATHSIG took effect, no signal will come; a changed
        // parent shows it.
        if (::getppid() != guard)
            ::_exit(126);
    });
    process_.start(settings_.program, {QStringLiteral("--state-folder"), settings_.stateFolder,
                                       QStringLiteral("--listening"), QString::number(count)});
    // Only the child holds the sockets now, so when it ends the port is closed.
    for (const int descriptor : sockets)
        ::close(descriptor);
    // This blocks the main thread for up to 5 s.
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("web filter listener %1 does not start: %2").arg(settings_.program, process_.errorString());
        restartTimer_.start(restartDelayMs_);
        return false;
    }
    running_.start();
    report_(QStringLiteral("web filter listener started (process %1)").arg(process_.processId()));
    if (!policyFrame_.isEmpty())
        process_.write(policyFrame_);
    return true;
}

void ListenerProcess::stop()
{
    wanted_ = false;
    restartTimer_.stop();
    if (!isRunning())
        return;
    // Closing standard input comes before SIGTERM. Each wait blocks the main thread for up to
    // kStopWaitMs, so up to 6 s in all.
    process_.closeWriteChannel();
    process_.terminate();
    if (!process_.waitForFinished(kStopWaitMs)) {
        process_.kill();
        process_.waitForFinished(kStopWaitMs);
    }
}

void ListenerProcess::setPolicies(const QList<AccountWebPolicy>& policies)
{
    policyFrame_ = encodePolicyFrame(policies);
    if (isRunning())
        process_.write(policyFrame_);
}

void ListenerProcess::readDiagnostics()
{
    diagnostics_ += process_.readAllStandardError();
    qsizetype end;
    // For example, "abc\ndef" yields "abc" and keeps "def" until its newline. 1500 bytes without a
    // newline yield 1000 and keep 500. A newline at 1200 yields the first 1000, then the rest as
    // its own line.
    while ((end = diagnostics_.indexOf('\n')) >= 0 || diagnostics_.size() > kMaxLineBytes) {
        const qsizetype length = end >= 0 ? std::min(end, kMaxLineBytes) : kMaxLineBytes;
        QByteArray line = diagnostics_.first(length);
        diagnostics_.remove(0, end >= 0 && end <= kMaxLineBytes ? end + 1 : length);
        // The listener reads hostile input: what it says is shown, never obeyed.
        for (char& c : line) {
            // Control bytes and DEL become '?', so the listener cannot inject line breaks or
            // terminal escapes into the report.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        }
        report_(QStringLiteral("web filter listener: %1").arg(QString::fromUtf8(line)));
    }
}

void ListenerProcess::ended(int exitCode, QProcess::ExitStatus status)
{
    // Takes the last standard error output before reporting the end.
    readDiagnostics();
    const QString how = status == QProcess::CrashExit ? QStringLiteral("was killed")
                                                      : QStringLiteral("ended with code %1").arg(exitCode);
    if (!wanted_) {
        report_(QStringLiteral("web filter listener stopped"));
        return;
    }
    // A run longer than a minute resets the delay. Quick ends wait 1, 2, 4, 8, 16, then 30 s each
    // time.
    if (running_.elapsed() > 60'000)
        restartDelayMs_ = kFirstRestartMs;
    report_(QStringLiteral("web filter listener %1; restarting in %2 s").arg(how).arg(restartDelayMs_ / 1000.0));
    restartTimer_.start(restartDelayMs_);
    // Doubled after the timer starts, so this end uses the old delay and the next one the longer
    // delay.
    restartDelayMs_ = std::min(restartDelayMs_ * 2, kLastRestartMs);
}

}  // namespace keldrin::guard

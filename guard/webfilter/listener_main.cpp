// keldrin-webfilter: the guard's transparent web listener. Started by the guard
// only, already as its own system account, with the listening sockets as
// descriptors 3 onwards and the control channel on standard input.

#include "guard/webfilter/HostResolver.h"
#include "guard/webfilter/TrafficCounts.h"
#include "guard/webfilter/TransparentListener.h"
#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"
#include "platform/os/LinuxPeerSocketOwner.h"

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kFirstListeningDescriptor = 3;
// connectionCapacity divides the usable descriptor budget by this figure.
constexpr int kDescriptorsPerConnection = 6;  // two sockets, two pipes

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

int usage()
{
    say(QStringLiteral("usage: keldrin-webfilter --state-folder DIR --listening N (started by keldrin-guard only)"));
    return 2;
}

// Raises the soft limit of open files to the hard one and says how many
// connections fit in it.
int connectionCapacity()
{
    rlimit limit{};
    // The soft limit is raised to the hard one. A setrlimit failure is ignored because the limit
    // is read again next.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // 64 descriptors are kept in reserve. A hard limit of 4096 gives (4096 − 64) / 6 = 672
    // connections, and 1024 gives 160. The result is clamped to 16..4096.
    const rlim_t usable = limit.rlim_cur > 64 ? limit.rlim_cur - 64 : 0;
    return static_cast<int>(std::clamp<rlim_t>(usable / kDescriptorsPerConnection, 16, 4096));
}

}  // namespace

int main(int argc, char** argv)
{
    QString stateFolder;
    int listeningCount = 0;
    // Arguments are read as option/value pairs. A trailing lone argument is skipped by the loop
    // and then rejected by the argc parity check.
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (option == QLatin1String("--state-folder"))
            stateFolder = value;
        else if (option == QLatin1String("--listening"))
            listeningCount = value.toInt();
        else
            return usage();
    }
    // An odd argc means the program name plus whole pairs. Between one and eight listening sockets
    // are accepted.
    if (argc % 2 != 1 || stateFolder.isEmpty() || listeningCount < 1 || listeningCount > 8)
        return usage();
    // It reads what restricted accounts send: never with root's rights.
    if (::getuid() == 0 || ::geteuid() == 0 || ::getgid() == 0 || ::getegid() == 0) {
        say(QStringLiteral("keldrin-webfilter refuses to run as root"));
        return 2;
    }

    ::signal(SIGPIPE, SIG_IGN);
    // These signals are blocked so they arrive only through the signalfd that listener.run
    // watches. SIGPIPE is ignored so that writing to a closed peer returns an error instead of
    // ending the process.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &termination, nullptr);
    const int signal = ::signalfd(-1, &termination, SFD_NONBLOCK | SFD_CLOEXEC);

    std::vector<int> listening;
    for (int i = 0; i < listeningCount; ++i) {
        const int descriptor = kFirstListeningDescriptor + i;
        // On a descriptor that is not open, F_SETFD fails with EBADF. The call therefore checks
        // that the guard passed the socket and keeps it out of any later exec.
        if (::fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0) {
            say(QStringLiteral("keldrin-webfilter: no listening socket on descriptor %1").arg(descriptor));
            return 2;
        }
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
        listening.push_back(descriptor);
    }
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);

    keldrin::SystemClock clock;
    try {
        // Opening the counts can throw DatabaseError, which ends the program with 1, while usage
        // and root refusals give 2.
        keldrin::guard::TrafficCounts counts(stateFolder, clock);
        keldrin::LinuxPeerSocketOwner owners;
        keldrin::guard::HostResolver resolver;
        keldrin::guard::TransparentListener listener(listening, STDIN_FILENO, counts, owners, resolver, clock, say);
        listener.setMaxConnections(connectionCapacity());
        // The value run returns becomes the exit status.
        return listener.run(signal);
    } catch (const keldrin::DatabaseError& error) {
        say(QStringLiteral("keldrin-webfilter: traffic counts: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
}

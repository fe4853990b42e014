// keldrin-guard: the system service that keeps what a restricted account must
// not be able to switch off (its time, its enforcer), running as root.

#include "guard/GuardDiagnostics.h"
#include "guard/GuardOptions.h"
#include "guard/GuardService.h"
#include "guard/StateFolder.h"
#include "guard/webfilter/WebTrafficGuard.h"
#include "platform/Clock.h"
#include "platform/os/ForkingAccountProgramStarter.h"
#include "platform/os/LinuxAccountDirectory.h"
#include "platform/os/LinuxLoginManager.h"
#include "platform/os/LinuxProcessTable.h"
#include "platform/os/SystemdAccountProgramStarter.h"
#include "platform/os/TerminationSignals.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace keldrin;
using namespace keldrin::guard;

void writeToStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Detaches from the terminal (fork, new session, fork) with standard error
// appended to the state folder's guard.log and the process id in its
// keldrin-guard.pid. Returns the descriptor on which the detached guard
// reports whether it started; the original process waits for that report and
// ends with it, so the caller of `keldrin-guard` learns whether the guard
// runs. -1 when detaching failed (reported).
int detach(const StateFolder& state)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t first = ::fork();
    if (first < 0)
        return -1;
    if (first > 0) {
        // The original process: waits for the detached guard's report.
        ::close(report[1]);
        char status = 1;
        const bool answered = ::read(report[0], &status, 1) == 1;
        ::_exit(answered ? status : 1);
    }
    ::close(report[0]);
    ::setsid();
    if (::fork() > 0)
        ::_exit(0);

    const int log = state.openLog();
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log >= 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
    }
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    QString error;
    // A detached service holds no folder busy.
    if (::chdir("/") != 0)
        writeToStandardError(QStringLiteral("keldrin-guard: cannot change to the root folder"));
    if (!state.writeProcessId(&error))
        writeToStandardError(QStringLiteral("keldrin-guard: ") + error);
    return report[1];
}

void reportStart(int fd, bool started)
{
    if (fd < 0)
        return;
    const char status = started ? 0 : 1;
    // The parent waits for this byte; when it cannot be written the parent
    // sees the pipe close without it and reports a failed start.
    if (::write(fd, &status, 1) != 1)
        writeToStandardError(QStringLiteral("keldrin-guard: cannot report the start"));
    ::close(fd);
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const GuardOptions options = GuardOptions::parse(arguments);
    if (options.help) {
        std::fputs(kGuardUsage, stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        writeToStandardError(QStringLiteral("keldrin-guard: ") + options.error);
        std::fputs(kGuardUsage, stderr);
        return 2;
    }
    if (::geteuid() != 0) {
        writeToStandardError(QStringLiteral("keldrin-guard: runs as root only (it holds the sessions of other "
                                            "accounts and reads their processes)"));
        return 1;
    }
    QString error;
    std::unique_ptr<StateFolder> state = StateFolder::open(options.stateFolder, &error);
    if (!state) {
        writeToStandardError(QStringLiteral("keldrin-guard: ") + error);
        return 1;
    }
    const int startReport = options.foreground ? -1 : detach(*state);
    if (!options.foreground && startReport < 0) {
        writeToStandardError(QStringLiteral("keldrin-guard: cannot detach: ") + QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }

    QCoreApplication app(argc, argv);
    const ProgramFolder folder =
        options.programFolder.isEmpty() ? ProgramFolder::ofRunningExecutable() : ProgramFolder(options.programFolder);

    SystemClock clock;
    GuardDiagnostics diagnostics(clock, writeToStandardError);
    // The guard's environment is root's own, so the system bus may be moved
    // (DBUS_SYSTEM_BUS_ADDRESS), as a trial with a stand-in logind needs.
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        diagnostics.note(QStringLiteral("the system bus is not reachable: no sessions are known until it is"));
    LinuxLoginManager login(bus);
    QObject::connect(&login, &LinuxLoginManager::failed, [&diagnostics](const QString& text) {
        diagnostics.reportOnce(QStringLiteral("logind"), text);
    });
    const LinuxProcessTable processes;
    const LinuxAccountDirectory accounts;
    // Where systemd runs, it starts the enforcer (outside the guard's
    // confinement); elsewhere the guard starts it itself.
    std::unique_ptr<AccountProgramStarter> starter;
    if (SystemdAccountProgramStarter::systemdRuns())
        starter = std::make_unique<SystemdAccountProgramStarter>(bus);
    else
        starter = std::make_unique<ForkingAccountProgramStarter>();

    WebTrafficGuard::Settings webSettings;
    webSettings.programFolder = folder.path();
    webSettings.stateFolder = options.stateFolder;
    webSettings.report = [&diagnostics](const QString& line) { diagnostics.note(line); };
    WebTrafficGuard web(std::move(webSettings));

    const GuardServices services{clock, login, processes, accounts, *starter, &web};
    GuardService service(folder, std::move(state), services, diagnostics);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &app, [&](int signalNumber) {
        diagnostics.note(QStringLiteral("signal %1: stopping").arg(signalNumber));
        service.stop();
        QCoreApplication::quit();
    });

    if (!service.start(&error)) {
        writeToStandardError(QStringLiteral("keldrin-guard: ") + error);
        reportStart(startReport, false);
        return 1;
    }
    reportStart(startReport, true);
    return QCoreApplication::exec();
}

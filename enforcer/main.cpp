// kdnwatch: the enforcer. One instance runs in every user's log-on, without a
// visible window; it loads the account's policy from the active profile and
// enforces it until the log-on ends.

#include "enforcer/SubsystemContexts.h"
#include "enforcer/core/Enforcer.h"
#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/progcontrol/ProgramControl.h"
#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "enforcer/windows/EnforcerLanguage.h"
#include "enforcer/windows/EnforcerWindow.h"
#include "enforcer/windows/WindowingPlatform.h"
#include "platform/Clock.h"
#include "platform/os/CleanEnvironment.h"
#include "platform/os/EarlierInstance.h"
#include "platform/os/HookWindowNotifications.h"
#include "platform/os/LinuxAccounts.h"
#include "platform/os/LinuxDesktopNotifications.h"
#include "platform/os/LinuxDesktopProxy.h"
#include "platform/os/LinuxDiskSpace.h"
#include "platform/os/LinuxDriveLocks.h"
#include "platform/os/LinuxPeerSocketOwner.h"
#include "platform/os/LinuxProcesses.h"
#include "platform/os/LinuxProgramStarter.h"
#include "platform/os/LinuxScreenCapture.h"
#include "platform/os/LinuxSession.h"
#include "platform/os/LinuxShell.h"
#include "platform/os/LinuxWindowSystem.h"
#include "platform/os/TerminationSignals.h"
#include "platform/registry/Registry.h"
#include "platform/x11/XcbConnection.h"
#include "shared/timerules/GuardCounters.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void writeToStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

constexpr const char* kUsage = "Usage: kdnwatch [--help | --version]\n"
                               "\n"
                               "The Keldrin enforcer. It runs in every log-on of a user account (started by\n"
                               "the desktop's autostart entry that zrnkd writes) and enforces the account's\n"
                               "policy from the active profile: the schedule, the time limits and breaks, the\n"
                               "filtering web proxy on 127.0.0.1:8080 (HTTP) and 127.0.0.1:8082 (HTTPS\n"
                               "tunnels), the program rule and the system restrictions.\n"
                               "\n"
                               "It reads everything from its program folder (the folder of this file):\n"
                               "Registry/ (which profile is active), Profile/<NAME>.kdn (the policies) and\n"
                               "writes the account's log to Log/. Diagnostics go to standard error.\n"
                               "Its windows go to the X display named by DISPLAY; without DISPLAY it runs\n"
                               "without windows. Nothing else of the environment changes what it does: it\n"
                               "keeps only what it needs to reach the session, decides with the system's\n"
                               "time zone, and starts itself again without loader variables (LD_*).\n"
                               "One instance runs per account, program folder and display; a second start\n"
                               "ends at once. Other arguments are ignored.\n";

// Each browser connection of the proxy takes two descriptors; the usual soft
// limit (1024) would cap the proxy well below what it can serve.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// --help and --version are answered and end the program; nothing else on the
// command line changes what it does. Returns true when the program should end.
bool answerInformationRequest(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (argument == "--version") {
            std::printf("kdnwatch %s\n", KELDRIN_VERSION);
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    using namespace keldrin;
    using namespace keldrin::enforcer;

    // First of all: the account's environment decides nothing (a new start
    // without loader variables may happen here).
    const std::string environmentNote = useCleanEnvironment(argv);
    if (answerInformationRequest(argc, argv))
        return 0;
    if (!environmentNote.empty())
        writeToStandardError(QStringLiteral("kdnwatch: ") + QString::fromStdString(environmentNote));
    // A second start for the account on the same display ends at once.
    if (const pid_t earlier = findEarlierInstance()) {
        const QString display = qEnvironmentVariable("DISPLAY");
        writeToStandardError(QStringLiteral("kdnwatch: already running for this account on %1 (process %2)")
                                 .arg(display.isEmpty() ? QStringLiteral("no display") : display)
                                 .arg(earlier));
        return 0;
    }
    raiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();

    QApplication::setApplicationName(EnforcerWindow::kApplicationTitle);
    QApplication::setApplicationDisplayName(EnforcerWindow::kApplicationTitle);

    SystemClock clock;
    LinuxShell shell;
    LinuxSession session;
    Registry registry(folder.registryFolder(), systemProcessUserName());
    const LinuxAccounts accounts(registry);

    // Program control: the hook library's notifications, and a display
    // connection of its own for the questions about windows and the pictures
    // (none without an X display: those services then answer nothing).
    HookWindowNotifications windowNotifications;
    std::string displayError;
    const std::shared_ptr<const x11::XcbConnection> display = x11::XcbConnection::open(nullptr, displayError);
    LinuxProcesses processes;
    LinuxWindowSystem windowSystem(display, processes);
    LinuxDriveLocks driveLocks;
    LinuxScreenCapture screenCapture(display);
    const LinuxDiskSpace diskSpace;
    LinuxProgramStarter programStarter;

    // Declared before the enforcer, so they outlive the internet filter: both
    // listeners' ports (a request addressed to either is a loop), the desktop's
    // proxy setting and the owners of the proxy's client sockets.
    ListeningPorts proxyPorts;
    LinuxDesktopProxy desktopProxy(LinuxDesktopProxy::ofThisAccount());
    LinuxPeerSocketOwner peerSockets;
    const bool screen = hasWindowingPlatform();
    // The interface language of the windows and the block page, chosen in zrnkd.
    EnforcerLanguage language(registry, folder, QLocale::system().name());
    Enforcer enforcer(EnforcerEnvironment{
        folder, clock, accounts, registry, shell, session, writeToStandardError, [screen](const QString& text) {
            if (!screen)
                return;
            auto* box = new QMessageBox(QMessageBox::Critical, EnforcerWindow::kApplicationTitle, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        },
        timerules::guardCountersPath(timerules::kDefaultGuardStateFolder, ::getuid())});
    EnforcerWindow window(enforcer, registry, folder);
    // A refused session call or a session that cannot be found is said once
    // until the text changes.
    QObject::connect(&session, &LinuxSession::failed, &window, [&enforcer](const QString& text) {
        enforcer.diagnostics().addOnce(QStringLiteral("session"), QStringLiteral("session: ") + text);
    });

    auto internetFilter = std::make_unique<InternetFilter>(internetFilterContext(enforcer, desktopProxy, peerSockets),
                                                           std::make_unique<HttpProxyListener>(proxyPorts),
                                                           std::make_unique<HttpProxyListener>(proxyPorts));
    InternetFilter* filter = internetFilter.get();
    enforcer.addSubsystem(std::move(internetFilter));
    // The account's own session bus: its notifications are the account's to see.
    LinuxDesktopNotifications notifications(QDBusConnection::sessionBus());
    QObject::connect(&notifications, &LinuxDesktopNotifications::failed, &window, [&enforcer](const QString& text) {
        enforcer.diagnostics().addOnce(QStringLiteral("notifications"), text);
    });
    auto timeControl = std::make_unique<TimeControl>(timeControlContext(enforcer, window, notifications));
    EndActions& endActions = timeControl->endActions();
    QObject::connect(&window, &EnforcerWindow::endActionRequested, &window,
                     [&endActions](int code) { endActions.PerformEndAction(code); });
    enforcer.addSubsystem(std::move(timeControl));
    // After the time control, whose load installs the hook library.
    enforcer.addSubsystem(std::make_unique<ProgramControl>(
        programControlContext(enforcer,
                              ProgramControlPlatform{windowNotifications, windowSystem, processes, driveLocks,
                                                     screenCapture, diskSpace, programStarter},
                              [filter] { filter->StopListeners(); })));

    window.startUp();
    language.translateAll();  // the tray menu is made by the start-up
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &window,
                     [&window](int) { window.close(); });
    QObject::connect(&enforcer, &Enforcer::exitFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

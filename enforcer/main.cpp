// kdnwatch: the enforcer. One instance runs in every user's log-on, without a
// visible window; it loads the account's policy from the active profile and
// enforces it until the log-on ends.

#include "enforcer/SubsystemContexts.h"
#include "enforcer/core/Enforcer.h"
#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "enforcer/windows/EnforcerWindow.h"
#include "enforcer/windows/WindowingPlatform.h"
#include "platform/Clock.h"
#include "platform/os/LinuxAccounts.h"
#include "platform/os/LinuxDesktopProxy.h"
#include "platform/os/LinuxPeerSocketOwner.h"
#include "platform/os/LinuxSession.h"
#include "platform/os/LinuxShell.h"
#include "platform/os/SingleInstanceLock.h"
#include "platform/os/TerminationSignals.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

namespace {

void writeToStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Without a display the enforcer still runs, on Qt's offscreen platform.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

}  // namespace

int main(int argc, char* argv[])
{
    using namespace keldrin;
    using namespace keldrin::enforcer;

    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    SingleInstanceLock instance(SingleInstanceLock::defaultPath(QStringLiteral("kdnwatch"), folder.path()));
    if (!instance.tryAcquire()) {
        if (instance.errorText().startsWith(QLatin1String("another instance")))
            return 0;  // a second start on the same desktop ends at once
        // A lock file we cannot open must not switch enforcement off: run anyway.
        writeToStandardError(QStringLiteral("kdnwatch: ") + instance.errorText());
    }

    QApplication::setApplicationName(EnforcerWindow::kApplicationTitle);
    QApplication::setApplicationDisplayName(EnforcerWindow::kApplicationTitle);

    SystemClock clock;
    LinuxShell shell;
    LinuxSession session;
    Registry registry(folder.file(QStringLiteral("Registry")), systemProcessUserName());
    const LinuxAccounts accounts(registry);

    // Declared before the enforcer, so they outlive the internet filter: both
    // listeners' ports (a request addressed to either is a loop), the desktop's
    // proxy setting and the owners of the proxy's client sockets.
    ListeningPorts proxyPorts;
    LinuxDesktopProxy desktopProxy(LinuxDesktopProxy::ofThisAccount());
    LinuxPeerSocketOwner peerSockets;
    const bool screen = hasWindowingPlatform();
    Enforcer enforcer(EnforcerEnvironment{
        folder, clock, accounts, registry, shell, writeToStandardError, [screen](const QString& text) {
            if (!screen)
                return;
            auto* box = new QMessageBox(QMessageBox::Critical, EnforcerWindow::kApplicationTitle, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }});
    EnforcerWindow window(enforcer, registry, folder);

    enforcer.addSubsystem(std::make_unique<InternetFilter>(internetFilterContext(enforcer, desktopProxy, peerSockets),
                                                           std::make_unique<HttpProxyListener>(proxyPorts),
                                                           std::make_unique<HttpProxyListener>(proxyPorts)));
    auto timeControl = std::make_unique<TimeControl>(timeControlContext(enforcer, session, window));
    EndActions& endActions = timeControl->endActions();
    QObject::connect(&window, &EnforcerWindow::endActionRequested, &window,
                     [&endActions](int code) { endActions.PerformEndAction(code); });
    enforcer.addSubsystem(std::move(timeControl));

    window.startUp();
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &window,
                     [&window](int) { window.close(); });
    QObject::connect(&enforcer, &Enforcer::exitFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

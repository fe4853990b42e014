// kdnwatch: the enforcer. One instance runs in every user's log-on, without a
// visible window; it loads the account's policy from the active profile and
// enforces it until the log-on ends.

#include "enforcer/core/TKDN_SERV.h"
#include "enforcer/core/WindowingPlatform.h"
#include "enforcer/inetfilter/InternetFilter.h"
#include "enforcer/proxy/HttpProxyListener.h"
#include "enforcer/timecontrol/TimeControl.h"
#include "platform/Clock.h"
#include "platform/os/Accounts.h"
#include "platform/os/LinuxSession.h"
#include "platform/os/Shell.h"
#include "platform/os/SingleInstance.h"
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
    using enforcer::HttpProxyListener;
    using enforcer::ListeningPorts;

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

    QApplication::setApplicationName(TKDN_SERV::kApplicationTitle);
    QApplication::setApplicationDisplayName(TKDN_SERV::kApplicationTitle);

    SystemClock clock;
    LinuxShell shell;
    LinuxSession session;
    const Registry registry(folder.file(QStringLiteral("Registry")), systemProcessUserName());
    const LinuxAccounts accounts(registry);

    const bool screen = hasWindowingPlatform();
    EnforcerEnvironment environment{
        folder, clock, accounts, registry, shell, session, writeToStandardError,
        [screen](const QString& text) {
            if (!screen)
                return;
            auto* box = new QMessageBox(QMessageBox::Critical, TKDN_SERV::kApplicationTitle, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        }};

    // Both listeners refuse requests to either's port; declared before the service, which owns them.
    ListeningPorts listeningPorts;
    TKDN_SERV service(environment);
    service.addSubsystem(std::make_unique<InternetFilter>(service, std::make_unique<HttpProxyListener>(listeningPorts),
                                                          std::make_unique<HttpProxyListener>(listeningPorts)));
    service.addSubsystem(std::make_unique<TimeControl>(service));
    service.FormCreate();
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &service, [&service](int) { service.close(); });
    QObject::connect(&service, &TKDN_SERV::exitFinished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}

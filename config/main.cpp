// zrnkd: the configuration program. The parent (an administrator) edits the
// policy of each account in the active profile; the enforcer kdnwatch applies it.
//
// Options (for installation scripts and the documentation; the program itself
// reads nothing else from the command line; of the environment, the locale
// gives the interface language when none is stored):
//   --register-startup   register kdnwatch to start at every log-on, then end
//   --screenshot FILE    save a picture of the main window to FILE and end: the
//                        log-in is answered with the empty password, the first
//                        account is selected and the "9-11" preset applied

#include "config/profile/StartupRegistration.h"
#include "config/window/AccountButton.h"
#include "config/window/MainWindow.h"
#include "config/window/Prompter.h"
#include "config/window/pages/MainSettingsPage.h"
#include "platform/Clock.h"
#include "platform/os/Accounts.h"
#include "platform/os/LinuxShell.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

using namespace keldrin;
using namespace keldrin::config;

// Answers for the picture: OK with the empty password at the log-in (once; a
// profile with a password is not opened), Yes/OK to every message box.
class PicturePrompter final : public Prompter {
public:
    QMessageBox::StandardButton message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override
    {
        std::fprintf(stderr, "zrnkd: %s: %s\n", qPrintable(title), qPrintable(text));
        return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    }
    int run(QDialog& dialog) override
    {
        if (dialog.objectName() != QLatin1String("RegForm") || loggedIn_)
            return QDialog::Rejected;
        loggedIn_ = true;
        return QDialog::Accepted;
    }

private:
    bool loggedIn_ = false;
};

int takePicture(MainWindow& window, const QString& file)
{
    window.startUp();
    if (window.endRequested()) {
        std::fprintf(stderr, "zrnkd: the profile could not be opened with the empty password\n");
        return 1;
    }
    if (!window.accountButtons().isEmpty())
        window.accountButtons().first()->click();
    window.mainSettingsPage().setAgePosition(AgePosition::Age9to11);
    for (const auto& [hour, day] : {std::pair{21, 4}, std::pair{22, 4}, std::pair{22, 5}, std::pair{23, 5}})
        window.scheduleGrid().toggle(window.scheduleGrid().index(day, hour));
    window.showPage(1);
    QApplication::processEvents();
    if (!window.grab().save(file, "PNG")) {
        std::fprintf(stderr, "zrnkd: cannot save %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!processIsAdministrator()) {
        std::fprintf(stderr,
                     "zrnkd: needs administrator rights; start it from the menu entry \"Keldrin\" or with: "
                     "/usr/bin/pkexec %s\n",
                     argv[0]);
        return 1;
    }

    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    Registry registry(folder.registryFolder(), systemProcessUserName());
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();

    if (arguments.value(0) == QLatin1String("--register-startup")) {
        try {
            StartupRegistration(folder).registerEnforcer(registry);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zrnkd: %s\n", error.what());
            return 1;
        }
        return 0;
    }
    const bool picture = arguments.value(0) == QLatin1String("--screenshot") && arguments.size() == 2;

    QApplication app(argc, argv);
    QApplication::setApplicationName(MainWindow::kApplicationTitle);
    QApplication::setApplicationDisplayName(MainWindow::kApplicationTitle);
    QApplication::setDesktopFileName(QStringLiteral("keldrin-zrnkd"));

    SystemClock clock;
    WidgetPrompter widgetPrompter;
    PicturePrompter picturePrompter;
    Prompter& prompter = picture ? static_cast<Prompter&>(picturePrompter) : widgetPrompter;
    // Help, web pages and an update open in the desktop of the administrator
    // who started the program, as browsers refuse to run as root there.
    LinuxShell shell(LinuxShell::pkexecCaller());
    MainWindow window({folder, clock, registry, prompter, shell, QLocale::system().name(), AccountSources{},
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                       picture ? QString() : StartupRegistration::kSystemAutostartFolder});
    window.show();
    if (picture)
        return takePicture(window, arguments.at(1));

    QObject::connect(&window, &MainWindow::programEndRequested, &window, &QWidget::close, Qt::QueuedConnection);
    QTimer::singleShot(0, &window, &MainWindow::startUp);
    return app.exec();
}

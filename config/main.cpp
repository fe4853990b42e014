// zrnkd: the configuration program. The parent (an administrator) edits the
// policy of each account in the active profile; the enforcer kdnwatch applies it.
//
// Without arguments it opens its window. The command-line modes (see
// kCommandLineModes and --help) do their work without a window and end, also
// without a display (over ssh); the window itself reads nothing else from the
// command line, and of the environment only the locale (the interface
// language when none is stored).

#include "config/profile/StartupRegistration.h"
#include "config/protection/PosixAccessObjects.h"
#include "config/protection/ProtectionCommand.h"
#include "config/stats/AccountReportReader.h"
#include "config/stats/ReportCommand.h"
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
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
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

int refuseNonAdministrator(const char* program)
{
    std::fprintf(stderr,
                 "zrnkd: needs administrator rights; start it from the menu entry \"Keldrin\" or with: "
                 "/usr/bin/pkexec %s\n",
                 program);
    return 1;
}

int printHelp(const QStringList&, int, char**);

int registerStartup(const QStringList&, int, char**)
{
    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    Registry registry(folder.registryFolder(), systemProcessUserName());
    try {
        StartupRegistration(folder).registerEnforcer(registry);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zrnkd: %s\n", error.what());
        return 1;
    }
    return 0;
}

int writeReport(const QStringList& arguments, int argc, char** argv)
{
    QTextStream errors(stderr);
    const auto parsed = parseReportCommand(arguments);
    if (const auto* reason = std::get_if<QString>(&parsed)) {
        errors << "zrnkd: " << *reason << "\n"
               << "usage: zrnkd " << reportCommandUsage().trimmed() << Qt::endl;
        return 2;
    }
    // The PDF writer needs the toolkit's fonts, not a display. The platform's
    // start-up warns of a missing XDG_RUNTIME_DIR (cron has none), which is
    // not the command's business: standard error carries its own lines.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "zrnkd: %s\n", qPrintable(text));
        });
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);
    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    AccountReportReader reader(folder.program(QStringLiteral("zrnkd")), folder);
    return runReportCommand(std::get<ReportCommand>(parsed), reader, errors);
}

int readReportAsAccount(const QStringList& arguments, int, char**)
{
    return runReportReader(arguments.mid(1));
}

// --protect and --unprotect ACCOUNT PATH: the protection buttons' work
// without a window, the list kept in the account's row of the active profile.
int changeAccess(AccessKind kind, const QStringList& arguments)
{
    if (arguments.size() != 3) {
        std::fprintf(stderr, "zrnkd: %s takes ACCOUNT PATH; see zrnkd --help\n", qPrintable(arguments.at(0)));
        return 2;
    }
    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    Registry registry(folder.registryFolder(), systemProcessUserName());
    SystemClock clock;
    PosixAccessObjects objects;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runProtectionCommand(kind, arguments.at(1), arguments.at(2), {folder, registry, clock, objects, GetAccountSid},
                                out, err);
}

int protect(const QStringList& arguments, int, char**)
{
    return changeAccess(AccessKind::Deny, arguments);
}

int unprotect(const QStringList& arguments, int, char**)
{
    return changeAccess(AccessKind::Allow, arguments);
}

// The command-line modes: each does its work without the window and ends.
// They are told apart before any toolkit object exists, so none needs a display.
struct CommandLineMode {
    const char* option;
    bool needsAdministrator;
    int (*run)(const QStringList& arguments, int argc, char** argv);
    const char* help;  // nullptr: used by zrnkd itself only
};

const CommandLineMode kCommandLineModes[] = {
    {"--help", false, &printHelp, "  --help               print this text\n"},
    {"--register-startup", true, &registerStartup,
     "  --register-startup   register kdnwatch to start at every log-on, then end\n"},
    {"--protect", true, &protect,
     "  --protect ACCOUNT PATH\n"
     "                       close the folder or file PATH (a folder with everything in\n"
     "                       it) to ACCOUNT, as \"Add Folder\" and \"Add File\" do, list\n"
     "                       it in the account's policy of the active profile, print\n"
     "                       what was done and end; the exit status is 1 when an object\n"
     "                       failed, 2 when nothing was done\n"},
    {"--unprotect", true, &unprotect,
     "  --unprotect ACCOUNT PATH\n"
     "                       open PATH to ACCOUNT again, as \"Remove\" does, take it off\n"
     "                       the account's list, print what was done and end; exit\n"
     "                       status as for --protect\n"},
    {kReportOption, false, &writeReport, nullptr},  // its text is reportCommandUsage()
    {kReportReaderOption, false, &readReportAsAccount, nullptr},
};

int printHelp(const QStringList&, int, char**)
{
    QTextStream out(stdout);
    out << "Usage: zrnkd [option]\n"
           "Without an option zrnkd opens its window (as root: start it from the menu entry\n"
           "\"Keldrin\" or with /usr/bin/pkexec).\n\n";
    for (const CommandLineMode& mode : kCommandLineModes) {
        if (mode.help)
            out << mode.help;
    }
    out << reportCommandUsage()
        << "  --screenshot FILE    save a picture of the main window to FILE and end: the\n"
           "                       log-in is answered with the empty password, the first\n"
           "                       account is selected and the \"9-11\" preset applied\n";
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    for (const CommandLineMode& mode : kCommandLineModes) {
        if (arguments.value(0) != QLatin1String(mode.option))
            continue;
        if (mode.needsAdministrator && !processIsAdministrator())
            return refuseNonAdministrator(argv[0]);
        return mode.run(arguments, argc, argv);
    }

    if (!processIsAdministrator())
        return refuseNonAdministrator(argv[0]);

    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    Registry registry(folder.registryFolder(), systemProcessUserName());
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
    // The reports are read by zrnkd itself, started with the account's rights.
    AccountReportReader reports(folder.program(QStringLiteral("zrnkd")), folder);
    PosixAccessObjects accessObjects;
    MainWindow window({folder, clock, registry, prompter, shell, QLocale::system().name(), reports, AccountSources{},
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                       picture ? QString() : StartupRegistration::kSystemAutostartFolder, accessObjects});
    window.show();
    if (picture)
        return takePicture(window, arguments.at(1));

    QObject::connect(&window, &MainWindow::programEndRequested, &window, &QWidget::close, Qt::QueuedConnection);
    QTimer::singleShot(0, &window, &MainWindow::startUp);
    return app.exec();
}

// zrnkd: the configuration program. The parent (an administrator) edits the
// policy of each account in the active profile; the enforcer kdnwatch applies it.
//
// Without arguments it opens its window. The command-line modes (the table
// kCommandLineModes below, which --help prints) are for installation scripts,
// scripting over ssh and the documentation; those without a window run before
// anything needs a display. The program reads nothing else from the command
// line or the environment.

#include "config/profile/StartupRegistration.h"
#include "config/protection/PosixAccessObjects.h"
#include "config/protection/ProtectionCommand.h"
#include "config/window/AccountButton.h"
#include "config/window/MainWindow.h"
#include "config/window/Prompter.h"
#include "config/window/pages/MainSettingsPage.h"
#include "platform/Clock.h"
#include "platform/os/Accounts.h"
#include "platform/registry/Registry.h"
#include "shared/SettingsKey.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace keldrin;
using namespace keldrin::config;

// The interface language: the settings key's "Language", else the user's own.
// Kept for the translations, which this version does not have yet.
QString interfaceLanguage(const Registry& registry)
{
    const QString own = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    const QString code = SettingsKey(registry).textOr(SettingsKey::Language, own);
    return code.isEmpty() ? QStringLiteral("en") : code;
}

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

// ---- Command-line modes ----------------------------------------------------

// What a mode without a window gets: the program folder and its machine hive.
struct ModeContext {
    ProgramFolder folder;
    Registry& registry;
};

// One option: its arguments, what it does (for --help) and, for a mode that
// ends without a window, the function that runs it (its exit status).
struct CommandLineMode {
    const char* option;
    const char* arguments;  // "" when it takes none
    const char* description;
    int (*run)(const QStringList& arguments, const ModeContext& context);  // nullptr: the window's
    bool needsAdministrator = true;
};

int printHelp(const QStringList&, const ModeContext&);

int registerStartup(const QStringList&, const ModeContext& context)
{
    try {
        StartupRegistration(context.folder).registerEnforcer(context.registry);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zrnkd: %s\n", error.what());
        return 1;
    }
    return 0;
}

int changeAccess(AccessKind kind, const QStringList& arguments, const ModeContext& context)
{
    SystemClock clock;
    PosixAccessObjects objects;
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runProtectionCommand(kind, arguments.at(0), arguments.at(1),
                                {context.folder, context.registry, clock, objects, GetAccountSid}, out, err);
}

const CommandLineMode kCommandLineModes[] = {
    {"--help", "", "show this text and end", printHelp, false},
    {"--register-startup", "", "register kdnwatch to start at every log-on, then end", registerStartup},
    {"--protect", "ACCOUNT PATH",
     "close the folder or file PATH (a folder with everything in it) to ACCOUNT, as \"Add Folder\" and \"Add "
     "File\" do, list it in the account's policy of the active profile, print what was done and end; the exit "
     "status is 1 when an object failed, 2 when nothing was done",
     [](const QStringList& arguments, const ModeContext& context) {
         return changeAccess(AccessKind::Deny, arguments, context);
     }},
    {"--unprotect", "ACCOUNT PATH",
     "open PATH to ACCOUNT again, as \"Remove\" does, take it off the account's list, print what was done and "
     "end; exit status as for --protect",
     [](const QStringList& arguments, const ModeContext& context) {
         return changeAccess(AccessKind::Allow, arguments, context);
     }},
    {"--screenshot", "FILE",
     "save a picture of the main window to FILE and end: the log-in is answered with the empty password, the "
     "first account is selected and the \"9-11\" preset applied (needs a display)",
     nullptr},
};

int argumentCount(const CommandLineMode& mode)
{
    const QString arguments = QString::fromLatin1(mode.arguments);
    return arguments.isEmpty() ? 0 : int(arguments.count(QLatin1Char(' ')) + 1);
}

int printHelp(const QStringList&, const ModeContext&)
{
    std::printf("Usage: zrnkd [OPTION]\n"
                "The configuration program of Keldrin (runs as root). Without an option it opens its window.\n\n");
    for (const CommandLineMode& mode : kCommandLineModes) {
        std::printf("  %s\n", qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(mode.option), QLatin1String(mode.arguments)).trimmed()));
        QString line;
        for (const QString& word : QString::fromLatin1(mode.description).split(QLatin1Char(' '))) {
            if (!line.isEmpty() && line.size() + 1 + word.size() > 72) {
                std::printf("      %s\n", qPrintable(line));
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        std::printf("      %s\n", qPrintable(line));
    }
    return 0;
}

// The mode the arguments ask for; nullptr for none (the window). Ends the
// program with a message when the arguments fit no mode.
const CommandLineMode* chosenMode(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return nullptr;
    for (const CommandLineMode& mode : kCommandLineModes) {
        if (arguments.first() != QLatin1String(mode.option))
            continue;
        if (arguments.size() - 1 == argumentCount(mode))
            return &mode;
        std::fprintf(stderr, "zrnkd: %s takes %s; see zrnkd --help\n", mode.option,
                     argumentCount(mode) == 0 ? "no argument" : mode.arguments);
        std::exit(2);
    }
    std::fprintf(stderr, "zrnkd: unknown option %s; see zrnkd --help\n", qPrintable(arguments.first()));
    std::exit(2);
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
    const CommandLineMode* mode = chosenMode(arguments);

    if ((mode == nullptr || mode->needsAdministrator) && !processIsAdministrator()) {
        std::fprintf(stderr,
                     "zrnkd: needs administrator rights; start it from the menu entry \"Keldrin\" or with: "
                     "/usr/bin/pkexec %s\n",
                     argv[0]);
        return 1;
    }

    const ProgramFolder folder = ProgramFolder::ofRunningExecutable();
    Registry registry(folder.registryFolder(), systemProcessUserName());
    if (mode != nullptr && mode->run != nullptr)
        return mode->run(arguments.mid(1), ModeContext{folder, registry});
    const bool picture = mode != nullptr && QLatin1String(mode->option) == QLatin1String("--screenshot");

    QApplication app(argc, argv);
    QApplication::setApplicationName(MainWindow::kApplicationTitle);
    QApplication::setApplicationDisplayName(MainWindow::kApplicationTitle);
    QApplication::setDesktopFileName(QStringLiteral("keldrin-zrnkd"));
    const QString language = interfaceLanguage(registry);
    Q_UNUSED(language);

    SystemClock clock;
    WidgetPrompter widgetPrompter;
    PicturePrompter picturePrompter;
    Prompter& prompter = picture ? static_cast<Prompter&>(picturePrompter) : widgetPrompter;
    PosixAccessObjects accessObjects;
    MainWindow window({folder, clock, registry, prompter, AccountSources{},
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                       picture ? QString() : StartupRegistration::kSystemAutostartFolder, accessObjects});
    window.show();
    if (picture)
        return takePicture(window, arguments.at(1));

    QObject::connect(&window, &MainWindow::programEndRequested, &window, &QWidget::close, Qt::QueuedConnection);
    QTimer::singleShot(0, &window, &MainWindow::startUp);
    return app.exec();
}

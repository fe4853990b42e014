// The application monitor: APPLICATIONS rows from the window notifications, the
// allowed-programs rule and the restrictions that close tools, on new windows,
// override-redirect windows and what is shown at a load; the application
// logger's tick.

#include "shared/LogDatabaseFormat.h"
#include "tests/enforcer/progcontrol/ProgramControlFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

namespace keldrin::test {
namespace {

using enforcer::ApplicationMonitor;

constexpr qintptr kCreated = WindowNotifications::kWindowCreated;
constexpr qintptr kGoingAway = WindowNotifications::kWindowDestroyed;
constexpr qintptr kShownUnmanaged = WindowNotifications::kUnmanagedWindowShown;

class ApplicationMonitorTest : public ProgramControlFixture {
protected:
    // A window of a new process running `path`, announced as created.
    quintptr openWindow(const QString& path, ProcessId pid = 0)
    {
        const quintptr window = nextWindow_++;
        windows.addWindow(window, pid != 0 ? pid : static_cast<ProcessId>(window), path);
        notifications.post(window, kCreated);
        return window;
    }
    QStringList closedPaths() const
    {
        QStringList paths;
        for (const auto& request : windows.closeRequests)
            paths.append(windows.windows.value(request.window).path);
        return paths;
    }

private:
    quintptr nextWindow_ = 0x400001;
};

struct RuleCase {
    const char* name;
    const char* policy;  // assignments to the kid's Users row
    const char* path;  // the image of the window's process
    bool system;  // the image lies in the system's program folders
    bool desktop;  // the process is the desktop itself
    bool closed;
};

void PrintTo(const RuleCase& row, std::ostream* out)
{
    *out << row.name;
}

class ProgramRuleTest : public ApplicationMonitorTest, public ::testing::WithParamInterface<RuleCase> {};

// Every window makes its row first; then the rules decide.
TEST_P(ProgramRuleTest, RecordsTheWindowThenAppliesTheRules)
{
    const RuleCase& rule = GetParam();
    setPolicy(QString::fromUtf8(rule.policy));
    start();
    const QString path = QString::fromUtf8(rule.path);
    constexpr ProcessId pid = 900;
    if (rule.system)
        processes.systemPrograms.insert(path);
    if (rule.desktop)
        windows.desktopProcesses.insert(pid);
    const quintptr window = openWindow(path, pid);

    EXPECT_EQ(appRows(QStringLiteral("USERNAME='kid' AND APPNAME='%1' AND WORKTIME=0").arg(path)), 1);
    ASSERT_EQ(windows.closeRequests.size(), rule.closed ? 1 : 0);
    if (rule.closed) {
        EXPECT_EQ(windows.closeRequests[0].window, window);
        EXPECT_EQ(windows.closeRequests[0].timeoutMs, enforcer::ProgramCloser::kTimeoutMs);
    }
}

const char* const kChessList = "EnableProgs=-1, EnabledProgs='C:\\Games\\chess.exe;notepad.exe;'";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRuleTest,
    ::testing::Values(
        // The allowed-programs rule: full paths anywhere, names in the system's folders only.
        RuleCase{"ListedNameInAnyCaseAndFolder", kChessList, "D:\\Other\\Chess.EXE", true, false, false},
        RuleCase{"ListedNameAsLinuxPath", kChessList, "/usr/games/notepad.exe", true, false, false},
        RuleCase{"ListedNameOutsideTheSystemsFolders", kChessList, "/home/kid/bin/notepad.exe", false, false, true},
        RuleCase{"UnlistedProgramClosed", kChessList, "/usr/bin/calc.exe", true, false, true},
        RuleCase{"ListedFullPathInTheAccountsFolder", "EnableProgs=-1, EnabledProgs='/home/kid/games/chess;'",
                 "/home/kid/games/chess", false, false, false},
        RuleCase{"ListedFullPathAllowsItsNameInTheSystemsFolders", "EnableProgs=-1, EnabledProgs='/usr/bin/chromium;'",
                 "/usr/lib/chromium/chromium", true, false, false},
        RuleCase{"CopyUnderAListedFullPathsName", "EnableProgs=-1, EnabledProgs='/usr/bin/xterm;'",
                 "/home/kid/bin/xterm", false, false, true},
        RuleCase{"EmptyListAllowsAll", "EnableProgs=-1, EnabledProgs=''", "/usr/bin/calc.exe", false, false, false},
        RuleCase{"OnlyEmptyItemsAllowAll", "EnableProgs=-1, EnabledProgs=';;'", "/usr/bin/calc.exe", false, false,
                 false},
        RuleCase{"RuleOffAllowsAll", "EnableProgs=0, EnabledProgs='chess.exe;'", "/usr/bin/calc.exe", false, false,
                 false},
        RuleCase{"ShellSpared", kChessList, "C:\\Windows\\explorer.exe", true, false, false},
        RuleCase{"ShellCopyClosed", kChessList, "/home/kid/explorer.exe", false, false, true},
        RuleCase{"ShellInOtherCaseClosed", kChessList, "C:\\Windows\\Explorer.EXE", true, false, true},
        RuleCase{"ShellInOtherCaseListed", "EnableProgs=-1, EnabledProgs='Explorer.EXE;'", "C:\\Windows\\Explorer.EXE",
                 true, false, false},
        RuleCase{"DesktopProcessSpared", kChessList, "/usr/bin/xfdesktop", true, true, false},
        // The restrictions that close tools, whatever the list says.
        RuleCase{"ConfigurationToolClosed", "DisableMSCONFIG=-1", "C:\\Windows\\msconfig.exe", true, false, true},
        RuleCase{"LinuxStartupEditorClosed", "DisableMSCONFIG=-1", "/usr/bin/gnome-session-properties", true, false,
                 true},
        RuleCase{"ConfigurationToolNameWithCase", "DisableMSCONFIG=-1", "C:\\Windows\\MSCONFIG.EXE", true, false,
                 false},
        RuleCase{"ConfigurationToolAllowedWhenFlagOff", "DisableMSCONFIG=0", "/usr/bin/msconfig.exe", true, false,
                 false},
        RuleCase{"ConfigurationToolClosedEvenIfListed",
                 "EnableProgs=-1, EnabledProgs='msconfig.exe;', DisableMSCONFIG=-1", "/usr/bin/msconfig.exe", true,
                 false, true},
        RuleCase{"DesktopNotSparedFromConfigurationToolRule", "DisableMSCONFIG=-1", "/usr/bin/xfce4-session-settings",
                 true, true, true},
        RuleCase{"TaskManagerClosed", "DisableTaskMan=-1", "/usr/bin/gnome-system-monitor", true, false, true},
        RuleCase{"TaskManagerAllowedWhenFlagOff", "DisableCP=-1, DisableRegedit=-1", "/usr/bin/gnome-system-monitor",
                 true, false, false},
        RuleCase{"SettingsProgramClosed", "DisableCP=-1", "/usr/bin/xfce4-settings-manager", true, false, true},
        RuleCase{"SettingsDatabaseEditorClosed", "DisableRegedit=-1", "/usr/bin/dconf-editor", true, false, true}),
    [](const auto& info) { return info.param.name; });

// What no top-level window shows: an override-redirect window (a program can
// draw anything in one) is judged each time it is shown, without a row.
TEST_F(ApplicationMonitorTest, OverrideRedirectWindowsAreJudgedWithoutARow)
{
    setPolicy(kChessList);
    processes.systemPrograms = {QStringLiteral("/usr/games/chess.exe")};
    start();
    windows.addWindow(0x500001, 41, QStringLiteral("/usr/games/chess.exe"));  // a menu of an allowed program
    windows.addWindow(0x500002, 42, QStringLiteral("/home/kid/bin/game"));  // a full-screen cover
    notifications.post(0x500001, kShownUnmanaged);
    notifications.post(0x500002, kShownUnmanaged);

    ASSERT_EQ(windows.closeRequests.size(), 1);
    EXPECT_EQ(windows.closeRequests[0].window, 0x500002u);
    EXPECT_EQ(appRows(), 0);
}

TEST_F(ApplicationMonitorTest, WithoutRulesAnOverrideRedirectWindowIsNotEvenLookedUp)
{
    start();
    windows.addWindow(0x500001, 41, QStringLiteral("/usr/bin/anything"));
    const int queries = windows.programQueries;
    notifications.post(0x500001, kShownUnmanaged);
    EXPECT_EQ(windows.programQueries, queries);
    EXPECT_TRUE(windows.closeRequests.isEmpty());
}

// Programs that started before the enforcer (or before a stricter policy)
// are judged at the load, each program once, without rows.
TEST_F(ApplicationMonitorTest, ProgramsShownAtALoadAreJudged)
{
    processes.systemPrograms = {QStringLiteral("/usr/games/chess.exe")};
    windows.addWindow(0x500001, 41, QStringLiteral("/usr/games/chess.exe"));
    windows.addWindow(0x500002, 42, QStringLiteral("/home/kid/bin/game"));
    windows.addWindow(0x500003, 42, QStringLiteral("/home/kid/bin/game"));  // its second window
    start();
    EXPECT_TRUE(windows.closeRequests.isEmpty()) << "no rule yet";

    setPolicy(kChessList);
    touchProfile(profile, 10);
    reload();
    ASSERT_EQ(windows.closeRequests.size(), 1);
    EXPECT_EQ(windows.closeRequests[0].window, 0x500002u);
    EXPECT_EQ(appRows(), 0);
}

TEST_F(ApplicationMonitorTest, ThreeWindowsOfOneProgramEndOnlyTheLatestRow)
{
    start();
    const QString calc = QStringLiteral("/usr/bin/calc.exe");
    std::vector<quintptr> opened;
    for (int i = 0; i < 3; ++i) {
        opened.push_back(openWindow(calc, 4242));
        clock.advanceSeconds(60);
    }
    for (quintptr window : opened) {
        windows.removeWindow(window);  // gone when its notification is handled
        notifications.post(window, kGoingAway);
        clock.advanceSeconds(60);
    }

    EXPECT_EQ(appRows(), 3);
    EXPECT_EQ(appRows(QStringLiteral("WORKTIME=0 AND ENDTIME=STARTTIME")), 2);
    // The latest row ends at the last close: 3 minutes after its start (it
    // started at 9:02, the closes came at 9:03, 9:04 and 9:05).
    EXPECT_EQ(appRows(QStringLiteral("ENDTIME > STARTTIME AND abs(WORKTIME * 1440 - 3) < 0.001")), 1);
}

TEST_F(ApplicationMonitorTest, WindowGoneBeforeItsNotificationLeavesNoTrace)
{
    setPolicy(kChessList);
    start();
    notifications.post(0x500001, kCreated);  // the window system knows nothing of it
    notifications.post(0x500001, kGoingAway);

    EXPECT_EQ(appRows(), 0);
    EXPECT_TRUE(windows.closeRequests.isEmpty());
    EXPECT_EQ(control->monitor().knownWindows().size(), 0);
}

TEST_F(ApplicationMonitorTest, OtherCodesAndLoadsWithoutARowAreIgnored)
{
    start();
    windows.addWindow(0x500001, 77, QStringLiteral("/usr/bin/calc.exe"));
    for (qintptr lParam : {qintptr(0), qintptr(4), qintptr(-1)})
        notifications.post(0x500001, lParam);
    EXPECT_EQ(appRows(), 0);

    dir.runSql(profile, QStringLiteral("DELETE FROM Users"));
    touchProfile(profile, 10);
    reload();
    ASSERT_FALSE(serv->policy().hasRow);
    notifications.post(0x500001, kCreated);
    EXPECT_EQ(appRows(), 0);
}

TEST_F(ApplicationMonitorTest, FailingInsertIsReportedOnceAndTheRuleStillCloses)
{
    setPolicy(kChessList);
    start();
    dir.runSql(logdb::userLogPath(dir.path(), QStringLiteral("kid")), QStringLiteral("DROP TABLE APPLICATIONS"));
    openWindow(QStringLiteral("/usr/bin/calc.exe"));
    openWindow(QStringLiteral("/usr/bin/calc.exe"));

    EXPECT_EQ(shownErrors.size(), 1) << shownErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(windows.closeRequests.size(), 2);
}

TEST_F(ApplicationMonitorTest, ClosedProgramIsNotedOnTheDiagnosticLog)
{
    setPolicy(kChessList);
    start();
    openWindow(QStringLiteral("/usr/bin/calc.exe"));
    windows.closeOutcome = CloseOutcome::Killed;
    windows.finishCloses();
    EXPECT_TRUE(serv->diagnostics().lines().contains(QStringLiteral("program killed: /usr/bin/calc.exe")));
}

struct LoggerCase {
    const char* name;
    bool companionFile;
    bool companionWindow;
    bool activeUser;
    bool started;
    bool listenersStopped;
};

void PrintTo(const LoggerCase& row, std::ostream* out)
{
    *out << row.name;
}

class AppLoggerTest : public ApplicationMonitorTest, public ::testing::WithParamInterface<LoggerCase> {};

TEST_P(AppLoggerTest, StartsTheCompanionAndStopsTheFilterOfAPassiveLogOn)
{
    const LoggerCase& tick = GetParam();
    const QString companion = dir.file(QStringLiteral("wkdnwatch"));
    if (tick.companionFile) {
        QFile file(companion);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    if (tick.companionWindow)
        windows.classes.insert(QStringLiteral("tkdn_processw"), 0x600001);
    if (!tick.activeUser)
        accounts.setLastLoggedOn(QStringLiteral("sister"));
    start();

    control->monitor().AppLogerTimer();
    control->monitor().AppLogerTimer();

    EXPECT_EQ(starter.started, tick.started ? (QStringList{companion, companion}) : QStringList());
    EXPECT_EQ(stopListenersCalls, tick.listenersStopped ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AppLoggerTest,
                         ::testing::Values(LoggerCase{"CompanionMissingSkippedSilently", false, false, true, false,
                                                      false},
                                           LoggerCase{"CompanionStartedEveryTick", true, false, true, true, false},
                                           LoggerCase{"CompanionRunning", true, true, true, false, false},
                                           LoggerCase{"PassiveLogOnStopsTheFilter", false, false, false, false, true}),
                         [](const auto& info) { return info.param.name; });

// The logger's timer runs from creation, also without a profile.
TEST_F(ApplicationMonitorTest, LoggerRunsWhileIdle)
{
    QFile::remove(profile);
    accounts.setLastLoggedOn(QStringLiteral("sister"));
    start();
    ASSERT_EQ(serv->state(), Enforcer::State::Idle);
    serv->timers().appLoggerTimer.setInterval(0);
    const QDeadlineTimer deadline(5000);
    while (stopListenersCalls == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GT(stopListenersCalls, 0);
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(ApplicationMonitorTest, MissingWindowSourceNotedOnceAfterTheLoad)
{
    const auto noted = [this] {
        return serv->diagnostics().lines().filter(QStringLiteral("program control has no window source")).size();
    };
    notifications.watching = false;
    start();
    touchProfile(profile, 10);
    reload();
    EXPECT_EQ(noted(), 1);

    notifications.watching = true;
    touchProfile(profile, 20);
    reload();
    notifications.watching = false;
    touchProfile(profile, 30);
    reload();
    EXPECT_EQ(noted(), 2);  // noted again after a load that had a source
}

}  // namespace
}  // namespace keldrin::test

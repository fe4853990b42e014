// The system restrictions: the nine policy values under both keys of the
// account's hive, every second, the programs they stand for, and the drive
// locks.

#include "platform/registry/Registry.h"
#include "tests/enforcer/progcontrol/ProgramControlFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>

#include <sys/stat.h>

namespace keldrin::test {
namespace {

using enforcer::SystemRestrictions;

const QStringList kValueNames = {
    QStringLiteral("DisableTaskMgr"),  QStringLiteral("NoDesktop"),         QStringLiteral("NoRun"),
    QStringLiteral("NoSetTaskbar"),    QStringLiteral("NoTrayContextMenu"), QStringLiteral("NoDispCPL"),
    QStringLiteral("DisableMSCONFIG"), QStringLiteral("NoControlPanel"),    QStringLiteral("DisableRegistryTools"),
};

class SystemRestrictionsTest : public ProgramControlFixture {
protected:
    void tick() { control->restrictions().OtherTimerTimer(); }

    // The names whose data is 1 under `key`; fails the test when one of the
    // nine is missing or holds something else than 0 or 1.
    QStringList valuesOn(const QString& key)
    {
        QStringList on;
        for (const QString& name : kValueNames) {
            const std::optional<quint32> data = registry.readDword(RegistryRoot::CurrentUser, key, name);
            EXPECT_TRUE(data && *data <= 1) << name.toStdString() << " under " << key.toStdString();
            if (data == 1u)
                on.append(name);
        }
        return on;
    }
};

struct ValuesCase {
    const char* name;
    const char* policy;
    QStringList on;
};

void PrintTo(const ValuesCase& row, std::ostream* out)
{
    *out << row.name;
}

class PolicyValuesTest : public SystemRestrictionsTest, public ::testing::WithParamInterface<ValuesCase> {};

TEST_P(PolicyValuesTest, WritesTheNineValuesUnderBothKeys)
{
    setPolicy(QString::fromUtf8(GetParam().policy));
    start();
    tick();
    EXPECT_EQ(valuesOn(SystemRestrictions::kSystemKey), GetParam().on);
    EXPECT_EQ(valuesOn(SystemRestrictions::kExplorerKey), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyValuesTest,
    ::testing::Values(ValuesCase{"AllOffNineZeros", "DisableTaskMan=0", {}},
                      ValuesCase{"TaskBarSetsTwoValues",
                                 "DisableTaskbar=-1",
                                 {QStringLiteral("NoSetTaskbar"), QStringLiteral("NoTrayContextMenu")}},
                      ValuesCase{"TaskManager", "DisableTaskMan=-1", {QStringLiteral("DisableTaskMgr")}},
                      ValuesCase{"Desktop", "LockDesktop=-1", {QStringLiteral("NoDesktop")}},
                      ValuesCase{"Run", "DisableRun=-1", {QStringLiteral("NoRun")}},
                      ValuesCase{"DisplaySettings", "LockScreen=-1", {QStringLiteral("NoDispCPL")}},
                      ValuesCase{"ConfigurationTool", "DisableMSCONFIG=-1", {QStringLiteral("DisableMSCONFIG")}},
                      ValuesCase{"ControlPanel", "DisableCP=-1", {QStringLiteral("NoControlPanel")}},
                      ValuesCase{"RegistryEditor", "DisableRegedit=-1", {QStringLiteral("DisableRegistryTools")}},
                      ValuesCase{"AllOn",
                                 "DisableTaskMan=-1, LockDesktop=-1, DisableRun=-1, DisableTaskbar=-1, LockScreen=-1, "
                                 "DisableMSCONFIG=-1, DisableCP=-1, DisableRegedit=-1",
                                 kValueNames}),
    [](const auto& info) { return info.param.name; });

TEST_F(SystemRestrictionsTest, ValuesAreWrittenInTheirOrder)
{
    start();
    tick();
    for (const QString& key : {SystemRestrictions::kSystemKey, SystemRestrictions::kExplorerKey})
        EXPECT_EQ(registry.valueNames(RegistryRoot::CurrentUser, key), kValueNames);
}

TEST_F(SystemRestrictionsTest, RunsOnItsTimer)
{
    setPolicy(QStringLiteral("LOCKCD=-1"));
    start();
    serv->timers().restrictionsTimer.setInterval(0);
    const QDeadlineTimer deadline(5000);
    while (drives.cdLocks.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(drives.cdLocks.isEmpty());
}

// stat() of the hive: a file that was rewritten has another inode or time.
struct FileState {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileState& other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileState fileState(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return FileState{info.st_ino, info.st_mtim};
}

TEST_F(SystemRestrictionsTest, QuietTickWritesNoFileAndADeletedValueComesBack)
{
    setPolicy(QStringLiteral("DisableRun=-1"));
    start();
    tick();
    const QString hive = registry.hivePath(RegistryRoot::CurrentUser);
    const FileState written = fileState(hive);
    tick();
    tick();
    EXPECT_EQ(fileState(hive), written);

    // The user deletes "NoRun" (here: another registry object on the same hive).
    Registry user(dir.file(QStringLiteral("Registry")), QStringLiteral("kid"));
    user.deleteValue(RegistryRoot::CurrentUser, SystemRestrictions::kExplorerKey, QStringLiteral("NoRun"));
    ASSERT_FALSE(
        registry.readDword(RegistryRoot::CurrentUser, SystemRestrictions::kExplorerKey, QStringLiteral("NoRun")));
    tick();
    EXPECT_EQ(registry.readDword(RegistryRoot::CurrentUser, SystemRestrictions::kExplorerKey, QStringLiteral("NoRun")),
              1u);
}

TEST_F(SystemRestrictionsTest, UnwritableHiveIsNotedOnceAndTheDrivesAreStillSet)
{
    setPolicy(QStringLiteral("LOCKCD=-1"));
    // A folder where the hive file should be: no write can replace it.
    ASSERT_TRUE(QDir().mkpath(registry.hivePath(RegistryRoot::CurrentUser)));
    start();
    tick();
    tick();
    EXPECT_EQ(serv->diagnostics().lines().filter(QStringLiteral("policy values cannot be written")).size(), 1);
    EXPECT_EQ(drives.cdLocks, (QList<bool>{true, true}));
    EXPECT_TRUE(shownErrors.isEmpty());
}

struct DriveCase {
    const char* name;
    const char* policy;
    bool activeUser;
    int lockCalls;
    bool cdPrevented;
};

void PrintTo(const DriveCase& row, std::ostream* out)
{
    *out << row.name;
}

class DriveLockTest : public SystemRestrictionsTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveLockTest, LocksOnlyForTheActiveUser)
{
    const DriveCase& row = GetParam();
    setPolicy(QString::fromUtf8(row.policy));
    if (!row.activeUser)
        accounts.setLastLoggedOn(QStringLiteral("sister"));
    start();
    tick();
    tick();
    EXPECT_EQ(drives.lockCalls, row.lockCalls);
    EXPECT_EQ(drives.cdLocks, (QList<bool>{row.cdPrevented, row.cdPrevented}));
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveLockTest,
                         ::testing::Values(DriveCase{"BothOn", "LockUSB=-1, LOCKCD=-1", true, 2, true},
                                           DriveCase{"BothOff", "LockUSB=0, LOCKCD=0", true, 0, false},
                                           DriveCase{"PassiveLogOnAllowsTheCd", "LockUSB=-1, LOCKCD=-1", false, 0,
                                                     false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SystemRestrictionsTest, BusyDriveIsTriedAgainEverySecond)
{
    setPolicy(QStringLiteral("LockUSB=-1"));
    start();
    drives.lockableVolumes = 0;  // mounted: the exclusive open fails
    tick();
    tick();
    EXPECT_EQ(drives.lockCalls, 2);
    EXPECT_EQ(drives.held, 0);
    drives.lockableVolumes = 1;  // unmounted
    tick();
    EXPECT_EQ(drives.held, 1);
}

TEST_F(SystemRestrictionsTest, HeldDrivesAreReleasedWhenTheLockEnds)
{
    setPolicy(QStringLiteral("LockUSB=-1"));
    start();
    tick();
    ASSERT_EQ(drives.held, 1);

    setPolicy(QStringLiteral("LockUSB=0"));  // switched off
    reload();
    tick();
    EXPECT_EQ(drives.held, 0);
    EXPECT_EQ(drives.releaseCalls, 1);
    tick();
    EXPECT_EQ(drives.releaseCalls, 1);  // nothing held: nothing to let go

    setPolicy(QStringLiteral("LockUSB=-1"));
    reload();
    tick();
    accounts.setLastLoggedOn(QStringLiteral("sister"));  // another account logged on
    tick();
    EXPECT_EQ(drives.held, 0);

    accounts.setLastLoggedOn(QStringLiteral("kid"));
    tick();
    ASSERT_EQ(drives.held, 1);
    serv->runExitSequence();
    EXPECT_EQ(drives.held, 0);
}

// The account's processes, with or without windows, that a restriction closes.
TEST_F(SystemRestrictionsTest, RestrictionsCloseTheirProgramsByTheirProgramFile)
{
    processes.running = {
        {11, QStringLiteral("/usr/bin/top")},  // in a terminal: no window
        {12, QStringLiteral("/usr/bin/gnome-system-monitor")},
        {13, QStringLiteral("/usr/bin/xfce4-settings-manager")},
        {14, QStringLiteral("/usr/bin/dconf-editor")},
        {15, QStringLiteral("/usr/bin/xfce4-session-settings")},
        {16, QStringLiteral("/usr/bin/xterm")},
        {17, QStringLiteral("/home/kid/bin/htop")},  // a copy keeps its name
    };
    const struct {
        const char* policy;
        QList<ProcessId> closed;
    } cases[] = {
        {"DisableTaskMan=0, DisableCP=0, DisableRegedit=0, DisableMSCONFIG=0", {}},
        {"DisableTaskMan=-1", {11, 12, 17}},
        {"DisableTaskMan=0, DisableCP=-1", {13}},
        {"DisableCP=0, DisableRegedit=-1", {14}},
        {"DisableRegedit=0, DisableMSCONFIG=-1", {15}},
    };
    start();
    for (const auto& c : cases) {
        setPolicy(QString::fromUtf8(c.policy));
        touchProfile(profile, 10 * (&c - cases + 1));
        reload();
        processes.askedToEnd.clear();
        processes.endRequests.clear();
        tick();
        EXPECT_EQ(processes.askedToEnd, c.closed) << c.policy;
        ASSERT_EQ(processes.endRequests.size(), c.closed.size()) << c.policy;
        for (const auto& request : processes.endRequests)
            EXPECT_EQ(request.timeoutMs, enforcer::ProgramCloser::kTimeoutMs);
    }
    processes.endRequests.clear();
    setPolicy(QStringLiteral("DisableTaskMan=-1, DisableMSCONFIG=0"));
    touchProfile(profile, 100);
    reload();
    tick();
    ASSERT_FALSE(processes.endRequests.isEmpty());
    processes.endRequests.front().done(CloseOutcome::Killed);
    EXPECT_TRUE(serv->diagnostics().lines().contains(QStringLiteral("program killed: /usr/bin/top")));
}

}  // namespace
}  // namespace keldrin::test

// What the enforcer's start takes from the account: the environment it keeps,
// and which other processes count as an enforcer already running.
#include "platform/os/CleanEnvironment.h"
#include "platform/os/EarlierInstance.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace keldrin::test {
namespace {

TEST(CleanEnvironmentTest, KeepsOnlyWhatReachesTheSessionAndDecidesTheWindowSystemByTheDisplay)
{
    // Only the session's home, display, bus and locale entries survive. The first HOME wins over
    // the later one, and an entry without = is dropped. PATH is replaced by a fixed list, and
    // QT_QPA_PLATFORM is set from DISPLAY.
    const EnvironmentEntries session = {
        "HOME=/home/kid",
        "TZ=Etc/GMT+8",
        "LD_PRELOAD=/home/kid/.x/clock.so",
        "DISPLAY=:0",
        "QT_QPA_PLATFORM=offscreen",
        "QT_PLUGIN_PATH=/home/kid/plugins",
        "GSETTINGS_BACKEND=memory",
        "GIO_MODULE_DIR=/home/kid/gio",
        "PATH=/home/kid/bin:/usr/bin",
        "XAUTHORITY=/home/kid/.Xauthority",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
        "XDG_RUNTIME_DIR=/run/user/1000",
        "LANG=de_DE.UTF-8",
        "LC_TIME=en_GB.UTF-8",
        "HOME=/elsewhere",
        "BROKEN",
    };
    // Kept entries stay in their input order, and the fixed PATH and the platform choice follow at
    // the end, which is why back() below is the platform entry.
    EXPECT_EQ(cleanEnvironment(session),
              (EnvironmentEntries{"HOME=/home/kid", "DISPLAY=:0", "XAUTHORITY=/home/kid/.Xauthority",
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                                  "XDG_RUNTIME_DIR=/run/user/1000", "LANG=de_DE.UTF-8", "LC_TIME=en_GB.UTF-8",
                                  "PATH=/usr/local/bin:/usr/bin:/bin", "QT_QPA_PLATFORM=xcb"}));

    // Without a display (or with an empty one) it runs without windows.
    for (const EnvironmentEntries& headless :
         {EnvironmentEntries{"QT_QPA_PLATFORM=xcb"}, EnvironmentEntries{"DISPLAY=", "QT_QPA_PLATFORM=xcb"}}) {
        EXPECT_EQ(cleanEnvironment(headless).back(), "QT_QPA_PLATFORM=offscreen");
    }
}

TEST(CleanEnvironmentTest, LoaderVariablesAskForANewStart)
{
    // Whole names count, not suffixes: OLD_PRELOAD is no loader variable, while each LD_ name and
    // the glibc tuning names are.
    const std::pair<const char*, bool> cases[] = {
        {"LD_PRELOAD=/home/kid/clock.so", true},
        {"LD_LIBRARY_PATH=/home/kid/lib", true},
        {"LD_AUDIT=/home/kid/audit.so", true},
        {"GLIBC_TUNABLES=glibc.malloc.check=3", true},
        {"MALLOC_CHECK_=3", true},
        {"TZ=Etc/GMT+8", false},
        {"OLD_PRELOAD=x", false},
    };
    // Each entry is checked next to an ordinary HOME, so the answer comes from the entry itself.
    for (const auto& [entry, loader] : cases)
        EXPECT_EQ(hasLoaderVariables({"HOME=/home/kid", entry}), loader) << entry;
}

// Another process as the start of this enforcer sees it; each row changes one
// fact of a genuine enforcer that started earlier.
struct OtherProcess {
    // name also serves as the generated test name and must stay a valid identifier; change turns
    // the genuine earlier enforcer into the row's case; counts is the expected answer.
    const char* name;
    void (*change)(InstanceFacts& other);
    bool counts;
};

// Prints the row's name in gtest output instead of its raw bytes.
void PrintTo(const OtherProcess& row, std::ostream* out)
{
    *out << row.name;
}

class EarlierInstanceTest : public ::testing::TestWithParam<OtherProcess> {};

TEST_P(EarlierInstanceTest, CountsOnlyALiveEnforcerOfThisProgramAccountAndDisplayStartedFirst)
{
    // self is this enforcer; other copies it, then gets a smaller pid, a sleeping state and an
    // earlier start before the row's change applies.
    InstanceFacts self;
    self.pid = 2000;
    self.known = true;
    self.realUid = self.effectiveUid = 1001;
    self.state = 'R';
    self.startTicks = 5000;
    self.executable = QStringLiteral("/opt/keldrin/kdnwatch");
    self.executableDevice = 8;
    self.executableInode = 4242;
    self.display = QStringLiteral(":0");
    InstanceFacts other = self;
    other.pid = 1500;
    other.state = 'S';
    other.startTicks = 4000;
    GetParam().change(other);
    EXPECT_EQ(isEarlierInstance(self, other), GetParam().counts);
}

// Equal startTicks are decided by the smaller pid. Another path, replaced file, account, display,
// stopped or traced state, zombie, help-only run or unreadable facts each make the process no
// earlier instance.
INSTANTIATE_TEST_SUITE_P(
    Rows, EarlierInstanceTest,
    ::testing::Values(
        OtherProcess{"EnforcerStartedEarlier", [](InstanceFacts&) {}, true},
        OtherProcess{"StartedLater", [](InstanceFacts& o) { o.startTicks = 6000; }, false},
        OtherProcess{"SameTickSmallerId", [](InstanceFacts& o) { o.startTicks = 5000; }, true},
        OtherProcess{"SameTickLargerId", [](InstanceFacts& o) { o.startTicks = 5000, o.pid = 2500; }, false},
        OtherProcess{"CopyInTheAccountsFolder",
                     [](InstanceFacts& o) { o.executable = QStringLiteral("/home/kid/bin/kdnwatch"); }, false},
        OtherProcess{"ProgramFileReplacedUnderItsPath", [](InstanceFacts& o) { o.executableInode = 99; }, false},
        OtherProcess{"OtherAccount", [](InstanceFacts& o) { o.realUid = o.effectiveUid = 1002; }, false},
        OtherProcess{"OtherEffectiveAccount", [](InstanceFacts& o) { o.effectiveUid = 0; }, false},
        OtherProcess{"OtherDisplay", [](InstanceFacts& o) { o.display = QStringLiteral(":1"); }, false},
        OtherProcess{"NoDisplay", [](InstanceFacts& o) { o.display.clear(); }, false},
        OtherProcess{"Stopped", [](InstanceFacts& o) { o.state = 'T'; }, false},
        OtherProcess{"StoppedByItsTracer", [](InstanceFacts& o) { o.state = 't'; }, false},
        OtherProcess{"TracerAttached", [](InstanceFacts& o) { o.traced = true; }, false},
        OtherProcess{"Zombie", [](InstanceFacts& o) { o.state = 'Z'; }, false},
        OtherProcess{"OnlyAnsweringHelp", [](InstanceFacts& o) { o.informationOnly = true; }, false},
        OtherProcess{"Unreadable", [](InstanceFacts& o) { o.known = false; }, false}),
    [](const auto& info) { return info.param.name; });

TEST(InstanceFactsTest, AreReadFromProc)
{
    // A shell that waits on its input, started with "--help" among its arguments.
    QProcess waiting;
    // A fresh environment holding only DISPLAY, with a screen number that the facts must drop.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":7.0"));
    waiting.setProcessEnvironment(environment);
    // With -c, the argument after the script becomes $0, so bash ignores --help while it still
    // appears in the command line; read keeps bash waiting on its input.
    waiting.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), QStringLiteral("read -r line"), QStringLiteral("--help")});
    ASSERT_TRUE(waiting.waitForStarted(5000));
    const auto pid = static_cast<pid_t>(waiting.processId());

    const InstanceFacts facts = readInstanceFacts(QStringLiteral("/proc"), pid);
    ASSERT_TRUE(facts.known);
    EXPECT_EQ(facts.executable, QFileInfo(QStringLiteral("/bin/bash")).canonicalFilePath());
    EXPECT_NE(facts.executableInode, 0u);
    EXPECT_EQ(facts.realUid, ::getuid());
    EXPECT_EQ(facts.display, QStringLiteral(":7"));
    EXPECT_TRUE(facts.informationOnly);
    EXPECT_GT(facts.startTicks, 0u);

    ::kill(pid, SIGSTOP);
    char state = '?';
    // Stopping takes effect asynchronously, so the state is reread for up to about a second until
    // it shows T.
    for (int attempt = 0; attempt < 100 && state != 'T'; ++attempt) {
        QThread::msleep(10);
        state = readInstanceFacts(QStringLiteral("/proc"), pid).state;
    }
    EXPECT_EQ(state, 'T');
    ::kill(pid, SIGKILL);
    // Reaping the killed child removes its /proc entry; an unreaped zombie would still be
    // readable.
    waiting.waitForFinished(5000);
    EXPECT_FALSE(readInstanceFacts(QStringLiteral("/proc"), pid).known) << "gone";
}

}  // namespace
}  // namespace keldrin::test

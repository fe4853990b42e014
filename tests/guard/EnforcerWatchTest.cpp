// The guard sees that each restricted session has its enforcer: what a child
// does to its own enforcer, tried against the service on fakes.

#include "tests/guard/GuardFixture.h"

namespace keldrin::test {
namespace {

using guard::GuardEvents;

// What the child does to the enforcer of its session.
struct Attack {
    const char* name;
    void (*apply)(FakeProcessTable& table, ProcessId enforcer);
};

void PrintTo(const Attack& attack, std::ostream* out)
{
    *out << attack.name;
}

class EnforcerAttackTest : public GuardFixture, public ::testing::WithParamInterface<Attack> {};

// The enforcer is live; between two checks the child takes it away. The
// session is asked to lock within 10 s (not before 9 s), the enforcer is
// started in it, and with none back the session ends 60 s after the first lock.
TEST_P(EnforcerAttackTest, LocksWithinTenSecondsAndEndsTheSessionAMinuteLater)
{
    login_.list = {kidSession()};
    startGuard();
    addEnforcer(500, kKidUid);
    runSeconds(2);
    ASSERT_TRUE(login_.locked.isEmpty());

    GetParam().apply(processes_, 500);
    runSeconds(9);
    EXPECT_TRUE(login_.locked.isEmpty()) << "locked before the enforcer was missing for 9 s";
    runSeconds(1);
    ASSERT_EQ(login_.locked, QStringList{QStringLiteral("k1")});
    ASSERT_EQ(starter_.launches.size(), 1);
    const AccountLaunch& launch = starter_.launches.constFirst();
    EXPECT_EQ(launch.program, service_->enforcerPath());
    EXPECT_EQ(launch.account.uid, kKidUid);
    EXPECT_TRUE(launch.environment.contains(QStringLiteral("DISPLAY=:0")));
    EXPECT_TRUE(launch.environment.contains(QStringLiteral("HOME=/home/kid")));

    runSeconds(59);
    EXPECT_TRUE(login_.terminated.isEmpty());
    EXPECT_GE(login_.locked.size(), 11) << "asked again every few seconds";
    EXPECT_EQ(starter_.launches.size(), 6) << "started again every 10 s";
    runSeconds(1);
    EXPECT_EQ(login_.terminated, QStringList{QStringLiteral("k1")});
    EXPECT_EQ(events().mid(1, 3), (QStringList{GuardEvents::kRestrictedAccounts, GuardEvents::kEnforcerMissing,
                                               GuardEvents::kEnforcerStarted}));
    EXPECT_EQ(events().constLast(), GuardEvents::kSessionEnded);
}

INSTANTIATE_TEST_SUITE_P(
    Attacks, EnforcerAttackTest,
    ::testing::Values(
        Attack{"Killed", [](FakeProcessTable& table, ProcessId pid) { table.remove(pid); }},
        Attack{"StoppedWithSigstop", [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->state = 'T'; }},
        Attack{"StoppedByATracer", [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->state = 't'; }},
        Attack{"Zombie", [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->state = 'Z'; }},
        Attack{"HeldByADebugger", [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->traced = true; }},
        Attack{"ReplacedByOneThatOnlyAnswers",
               [](FakeProcessTable& table, ProcessId pid) { table.arguments[pid] = {QStringLiteral("--version")}; }},
        Attack{"RestartedInAMountNamespaceOfItsOwn",
               [](FakeProcessTable& table, ProcessId pid) { table.namespaces[pid] = {77, FakeProcessTable::kInitNamespace}; }},
        Attack{"RestartedInAUserNamespaceOfItsOwn",
               [](FakeProcessTable& table, ProcessId pid) { table.namespaces[pid] = {FakeProcessTable::kInitNamespace, 78}; }},
        Attack{"RestartedOnAnInvisibleDisplay",
               [](FakeProcessTable& table, ProcessId pid) { table.environments[pid][QStringLiteral("DISPLAY")] = QStringLiteral(":99"); }},
        Attack{"ReplacedByACopyOfItsOwn",
               [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->image = QStringLiteral("/home/kid/kdnwatch"); }},
        Attack{"ReplacedByAProcessThatTookAnotherUserId",
               [](FakeProcessTable& table, ProcessId pid) { table.find(pid)->realUid = 0; }}),
    [](const ::testing::TestParamInfo<Attack>& info) { return std::string(info.param.name); });

using EnforcerWatchTest = GuardFixture;

// A hidden autostart entry: the enforcer never starts. The guard starts it and
// holds the session until it runs; then the session is free and never ended.
TEST_F(EnforcerWatchTest, AnEnforcerThatNeverStartedIsStartedAndTheSessionHeldUntilItRuns)
{
    login_.list = {kidSession()};
    startGuard();
    runSeconds(9);
    EXPECT_TRUE(login_.locked.isEmpty());
    EXPECT_TRUE(starter_.launches.isEmpty());
    runSeconds(1);
    EXPECT_EQ(login_.locked, QStringList{QStringLiteral("k1")});
    EXPECT_EQ(starter_.launches.size(), 1);

    addEnforcer(600, kKidUid);  // the started enforcer runs
    runSeconds(1);
    login_.clearRequests();
    runSeconds(120);
    EXPECT_TRUE(login_.locked.isEmpty());
    EXPECT_TRUE(login_.terminated.isEmpty());
    EXPECT_EQ(events().constLast(), GuardEvents::kEnforcerBack);
}

TEST_F(EnforcerWatchTest, AStartThatFailsIsLoggedAndTriedAgain)
{
    starter_.succeeds = false;
    login_.list = {kidSession()};
    startGuard();
    runSeconds(20);
    EXPECT_EQ(starter_.launches.size(), 2);
    EXPECT_EQ(events().count(GuardEvents::kEnforcerNotStarted), 2);
}

// The parent's account has no row: its session without any enforcer is never
// locked, started in or ended, while the child's session beside it is held.
TEST_F(EnforcerWatchTest, TheParentsAccountIsNeverTouched)
{
    login_.list = {kidSession(false), FakeLoginManager::graphical(QStringLiteral("p1"), kParentUid, kParent, true)};
    startGuard();
    runSeconds(180);
    EXPECT_FALSE(login_.locked.contains(QStringLiteral("p1")));
    EXPECT_FALSE(login_.terminated.contains(QStringLiteral("p1")));
    EXPECT_TRUE(login_.locked.contains(QStringLiteral("k1")));
    for (const AccountLaunch& launch : starter_.launches)
        EXPECT_EQ(launch.account.uid, kKidUid);
    EXPECT_TRUE(login_.power.isEmpty());
}

// Sessions that are no user's graphical desktop are not watched.
TEST_F(EnforcerWatchTest, OnlyGraphicalSessionsAreWatched)
{
    LoginSession tty = kidSession();
    tty.id = QStringLiteral("t1");
    tty.type = QStringLiteral("tty");
    LoginSession closing = kidSession();
    closing.id = QStringLiteral("c1");
    closing.state = QStringLiteral("closing");
    LoginSession greeter = kidSession();
    greeter.id = QStringLiteral("g1");
    greeter.sessionClass = QStringLiteral("greeter");
    login_.list = {tty, closing, greeter};
    startGuard();
    runSeconds(70);
    EXPECT_TRUE(login_.locked.isEmpty());
    EXPECT_TRUE(login_.terminated.isEmpty());
}

// The parent switches the filter off, then removes the child's row: within
// 5 s each time the web part hears of it, and the guard lets the held session
// go (no more lock requests, never ended).
TEST_F(EnforcerWatchTest, ARemovedPolicyFreesTheAccountWithinFiveSeconds)
{
    setKidPolicy(QStringLiteral("Actions = '0', EnableInet = -1"));
    login_.list = {kidSession()};
    startGuard();
    ASSERT_EQ(web_.updates.size(), 1);
    ASSERT_EQ(web_.updates.constLast().size(), 1);
    EXPECT_TRUE(web_.updates.constLast().constFirst().policy.enableInet);
    setKidPolicy(QStringLiteral("Actions = '0', EnableInet = 0"));
    runSeconds(5);
    ASSERT_EQ(web_.updates.size(), 2);
    EXPECT_FALSE(web_.updates.constLast().constFirst().policy.enableInet);
    runSeconds(10);
    ASSERT_FALSE(login_.locked.isEmpty());

    setKidPolicy({});
    runSeconds(5);
    login_.clearRequests();
    runSeconds(120);
    EXPECT_TRUE(login_.locked.isEmpty());
    EXPECT_TRUE(login_.terminated.isEmpty());
    EXPECT_TRUE(web_.updates.constLast().isEmpty());
}

}  // namespace
}  // namespace keldrin::test

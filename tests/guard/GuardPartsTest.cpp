// The guard's parts that stand on their own: the command line, the profile it
// trusts, the environment it starts an enforcer with, its state folder.

#include "guard/EnforcerLauncher.h"
#include "guard/GuardOptions.h"
#include "guard/StateFolder.h"
#include "tests/guard/GuardFixture.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

using guard::GuardOptions;

// Folders are compared only in cases without an error. The error check only asks whether
// options.error is non-empty, and its text is printed when the check fails.
TEST(GuardOptions, ReadsTheCommandLine)
{
    const struct {
        const char* name;
        QStringList arguments;
        bool foreground;
        const char* programFolder;
        const char* stateFolder;
        bool error;
    } cases[] = {
        {"Defaults", {}, false, "", "/var/lib/keldrin", false},
        {"AllGiven",
         {"--foreground", "--program-folder", "/opt/keldrin/", "--state-dir=/tmp/state"},
         true,
         "/opt/keldrin",
         "/tmp/state",
         false},
        {"RelativeFolder", {"--state-dir", "state"}, false, "", "/var/lib/keldrin", true},
        {"MissingFolder", {"--program-folder"}, false, "", "/var/lib/keldrin", true},
        {"Unknown", {"--background"}, false, "", "/var/lib/keldrin", true},
    };
    for (const auto& c : cases) {
        const GuardOptions options = GuardOptions::parse(c.arguments);
        EXPECT_EQ(options.foreground, c.foreground) << c.name;
        if (!c.error) {
            EXPECT_EQ(options.programFolder, QLatin1String(c.programFolder)) << c.name;
            EXPECT_EQ(options.stateFolder, QLatin1String(c.stateFolder)) << c.name;
        }
        EXPECT_EQ(!options.error.isEmpty(), c.error) << c.name << ": " << options.error.toStdString();
    }
    // "--help" is checked on its own, because its result is the help flag rather than a folder or
    // an error.
    EXPECT_TRUE(GuardOptions::parse({QStringLiteral("--help")}).help);
}

// The profile decides whom root restricts: a profile or hive that others may
// write is not followed, and the policies in force stay.
using ProfileTrustTest = GuardFixture;

TEST_F(ProfileTrustTest, AProfileOthersMayWriteKeepsThePoliciesInForce)
{
    setKidPolicy(QStringLiteral("Actions = '0', EnableInet = -1"));
    login_.list = {kidSession()};
    startGuard();
    ASSERT_EQ(web_.updates.constLast().size(), 1);

    const QString profile = program_.file(QStringLiteral("Profile/KIDS.kdn"));
    // The row is removed just before the file becomes writable by others, so the account can only
    // be freed once the profile is trusted again.
    setKidPolicy({});
    ::chmod(QFile::encodeName(profile).constData(), 0666);
    // Ten ticks give the guard time to reread the profile. The web part must still hold the one
    // restricted account, and a diagnostic must name the reason.
    runSeconds(10);
    EXPECT_EQ(web_.updates.constLast().size(), 1) << "a profile anyone may write freed the account";
    EXPECT_TRUE(std::any_of(diagnosticLines_.begin(), diagnosticLines_.end(),
                            [](const QString& line) { return line.contains(QLatin1String("writable by others")); }));

    ::chmod(QFile::encodeName(profile).constData(), 0644);
    // Once the mode is back to 0644 the removed row takes effect within 5 s, and the last update
    // lists no account.
    runSeconds(5);
    EXPECT_TRUE(web_.updates.constLast().isEmpty());
}

TEST_F(ProfileTrustTest, AMissingOrBrokenProfileKeepsThePoliciesInForce)
{
    setKidPolicy(QStringLiteral("Actions = '0', EnableInet = -1"));
    startGuard();
    const QString profile = program_.file(QStringLiteral("Profile/KIDS.kdn"));
    QFile::remove(profile);
    // The profile file is gone for 6 s, then replaced by bytes that are no SQLite database.
    // Neither change may change what is enforced.
    runSeconds(6);
    EXPECT_EQ(web_.updates.constLast().size(), 1);
    QFile broken(profile);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a database");
    broken.close();
    runSeconds(6);
    EXPECT_EQ(web_.updates.constLast().size(), 1);
    // Only one update in total means the guard sent nothing new to the web part while the profile
    // could not be read.
    EXPECT_EQ(web_.updates.size(), 1);
}

TEST_F(ProfileTrustTest, AHiveThatNamesNoProfileSaysSoAndRestrictsNobody)
{
    // The hive keeps its section header but has no ProfileList_Text value, so no profile is named.
    program_.writeMachineHive(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\ZRNUtils\\ZRNKD\\MainSettings]\r\n"));
    login_.list = {kidSession()};
    startGuard();
    runSeconds(2);
    // An empty update list and a last update that lists no account are both accepted.
    EXPECT_TRUE(web_.updates.isEmpty() || web_.updates.constLast().isEmpty());
    // Exactly one such line in two ticks means the message is not repeated on every check.
    EXPECT_EQ(std::count_if(diagnosticLines_.begin(), diagnosticLines_.end(),
                            [](const QString& line) { return line.contains(QLatin1String("no profile is active yet")); }),
              1)
        << diagnosticLines_.join(QLatin1Char('\n')).toStdString();
}

// A web-traffic part that cannot start (no packet filter, no account for its
// listener) leaves the rest of the guard running and is tried again.
TEST_F(ProfileTrustTest, AWebPartThatCannotStartIsTriedAgainWhileTheRestRuns)
{
    web_.startError = QStringLiteral("the system account keldrin-filter is missing");
    setKidPolicy(QStringLiteral("Actions = '0', EnableInet = -1"));
    login_.list = {kidSession()};
    startGuard();
    runSeconds(15);
    // The enforcer watch still holds k1, since no enforcer runs in that session, even though the
    // web part failed to start.
    EXPECT_TRUE(login_.locked.contains(QStringLiteral("k1"))) << "the enforcer watch runs";
    EXPECT_TRUE(web_.updates.isEmpty());
    web_.startError.clear();
    runSeconds(15);
    // One start comes from startGuard and one retry comes after the error was cleared, all within
    // the 30 s run.
    EXPECT_EQ(web_.starts, 2);
    ASSERT_EQ(web_.updates.size(), 1) << "the started part hears the restricted accounts";
    EXPECT_EQ(web_.updates.constFirst().size(), 1);
    EXPECT_EQ(events().count(guard::GuardEvents::kWebFilterNotStarted), 1);
    EXPECT_EQ(events().count(guard::GuardEvents::kWebFilterStarted), 1);
}

// The enforcer is started with a clean environment made from the session,
// never from what a process of the account chose beyond its display and a
// cookie file of its own.
class LauncherEnvironmentTest : public ::testing::Test {
protected:
    LauncherEnvironmentTest()
    {
        // The account is mapped to the uid running the test, and the runtime folder gets a
        // subfolder named by that uid, so the launcher can build XDG_RUNTIME_DIR.
        accounts_.add(QStringLiteral("kid"), ::getuid());
        QDir(runtime_.path()).mkpath(QString::number(::getuid()));
        cookie_ = dir_.filePath(QStringLiteral("Xauthority"));
        QFile file(cookie_);
        file.open(QIODevice::WriteOnly);
        file.write("cookie");
    }

    LoginSession session(const QString& display)
    {
        LoginSession s = FakeLoginManager::graphical(QStringLiteral("7"), ::getuid(), QStringLiteral("kid"), true, display);
        // The launcher reads the environment of the session leader, so each test puts its claims
        // on the fake process with pid 700.
        s.leader = 700;
        return s;
    }
    QStringList environmentOf(const LoginSession& s, QString* whyNot)
    {
        // A new launcher is built for each call, so it sees processes_ after a case replaces the
        // table.
        guard::EnforcerLauncher launcher(processes_, accounts_, starter_, QStringLiteral("/opt/k/kdnwatch"), runtime_.path());
        return launcher.environmentFor(s, QStringLiteral("/home/kid"), whyNot);
    }

    QTemporaryDir dir_;
    QTemporaryDir runtime_;
    QString cookie_;
    FakeProcessTable processes_;
    FakeAccountDirectory accounts_;
    FakeAccountProgramStarter starter_;
};

TEST_F(LauncherEnvironmentTest, TakesTheDisplayFromLogindAndOnlyWhatTheEnforcerNeeds)
{
    processes_.add(ProcessRecord{700, ::getuid(), ::getuid(), 'S', QStringLiteral("/usr/bin/x-session")},
                   {{QStringLiteral("DISPLAY"), QStringLiteral(":0")},
                    {QStringLiteral("XAUTHORITY"), cookie_},
                    {QStringLiteral("LD_PRELOAD"), QStringLiteral("/tmp/evil.so")},
                    {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    QString whyNot;
    const QStringList environment = environmentOf(session(QStringLiteral(":0")), &whyNot);
    const QString runtime = runtime_.filePath(QString::number(::getuid()));
    // The leader's LD_PRELOAD and QT_QPA_PLATFORM are absent from the result, and the list is
    // compared in this exact order.
    EXPECT_EQ(environment, (QStringList{QStringLiteral("DISPLAY=:0"), QStringLiteral("HOME=/home/kid"),
                                        QStringLiteral("USER=kid"), QStringLiteral("LOGNAME=kid"),
                                        QStringLiteral("PATH=/usr/local/bin:/usr/bin:/bin"),
                                        QStringLiteral("LANG=C.UTF-8"), QStringLiteral("XAUTHORITY=") + cookie_,
                                        QStringLiteral("XDG_RUNTIME_DIR=") + runtime}));
}

TEST_F(LauncherEnvironmentTest, WhatTheAccountsProcessesClaimIsChecked)
{
    const struct {
        const char* name;
        QString logindDisplay;
        QString processDisplay;
        QString authority;
        QString expectDisplay;  // empty: no start
        bool expectAuthority;
    } cases[] = {
        {"ADisplayLogindDoesNotNameIsTaken", {}, QStringLiteral(":1.0"), cookie_, QStringLiteral("DISPLAY=:1"), true},
        {"ARemoteDisplayIsRefused", {}, QStringLiteral("10.0.0.9:0"), cookie_, {}, false},
        {"ACookieOfAnotherDisplayIsNotTaken", QStringLiteral(":0"), QStringLiteral(":5"), cookie_,
         QStringLiteral("DISPLAY=:0"), false},
        {"ACookieThatIsNoFileIsNotTaken", QStringLiteral(":0"), QStringLiteral(":0"), QStringLiteral("/dev/null"),
         QStringLiteral("DISPLAY=:0"), false},
        {"ARelativeCookieIsNotTaken", QStringLiteral(":0"), QStringLiteral(":0"), QStringLiteral("Xauthority"),
         QStringLiteral("DISPLAY=:0"), false},
    };
    for (const auto& c : cases) {
        // The table is cleared for each case, so pid 700 only carries that case's DISPLAY and
        // XAUTHORITY.
        processes_ = FakeProcessTable();
        processes_.add(ProcessRecord{700, ::getuid(), ::getuid(), 'S', QStringLiteral("/usr/bin/x-session")},
                       {{QStringLiteral("DISPLAY"), c.processDisplay}, {QStringLiteral("XAUTHORITY"), c.authority}});
        QString whyNot;
        const QStringList environment = environmentOf(session(c.logindDisplay), &whyNot);
        if (c.expectDisplay.isEmpty()) {
            EXPECT_TRUE(environment.isEmpty()) << c.name;
            // A refused start must return an empty environment together with a reason.
            EXPECT_FALSE(whyNot.isEmpty()) << c.name;
            continue;
        }
        EXPECT_TRUE(environment.contains(c.expectDisplay)) << c.name;
        EXPECT_EQ(environment.contains(QStringLiteral("XAUTHORITY=") + c.authority), c.expectAuthority) << c.name;
    }
}

TEST(StateFolder, RefusesAFolderOthersMayWriteAndASecondGuard)
{
    QTemporaryDir root;
    QString error;
    const QString shared = root.filePath(QStringLiteral("shared"));
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    EXPECT_EQ(guard::StateFolder::open(shared, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("writable by others"))) << error.toStdString();

    const QString link = root.filePath(QStringLiteral("link"));
    QDir().mkpath(root.filePath(QStringLiteral("real")));
    QFile::link(root.filePath(QStringLiteral("real")), link);
    EXPECT_EQ(guard::StateFolder::open(link, &error), nullptr) << "a link followed";

    const QString own = root.filePath(QStringLiteral("own"));
    const std::unique_ptr<guard::StateFolder> first = guard::StateFolder::open(own, &error);
    ASSERT_NE(first, nullptr) << error.toStdString();
    // While the first StateFolder is alive, a second open of the same folder must fail.
    EXPECT_EQ(guard::StateFolder::open(own, &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("another guard"))) << error.toStdString();
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(first->databasePath()).constData(), &status), 0);
    // Masking with 0777 drops the file type bits, leaving only the permission bits of the
    // database.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace keldrin::test

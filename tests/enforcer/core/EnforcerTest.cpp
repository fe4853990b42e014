/*
 * Drives the enforcer core through EnforcerFixture, calling its watch and pause methods by hand
 * instead of waiting on timers. The tests cover start-up with and without a profile, profile
 * reloads, recovery from damaged profiles and logs, the password-guarded pause and its growing
 * wait, the exit sequence, and the order in which subsystems are told of each step. Results come
 * from the enforcer's state, timers and policy, from rows counted in the kid's log, and from the
 * lines and errors the fixture gathers. A passive instance ignores a rewritten profile but still
 * loads one that appears or is switched to.
 */
#include "tests/enforcer/core/EnforcerFixture.h"

#include "platform/database/DatabaseError.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/ProfilePassword.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace keldrin::test {
namespace {

class StartUpTest : public EnforcerFixture {};

TEST_F(StartUpTest, WithProfileLoadsPolicyAndWritesStartRows)
{
    createProfile();
    auto serv = startEnforcer();

    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_TRUE(serv->timers().running());
    EXPECT_TRUE(serv->timers().appLoggerTimer.isActive());
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Log/Log_kid.mdb"))));
    // Start-up writes one start event and one zeroed TIMELOGING row marked BONUS 'TEST'.
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from TIMELOGING where username='kid' and WORKINDAY=0 "
                                       "and WORKINWEEK=0 and BONUS='TEST' and TOTALTIME=0")),
              1);
    EXPECT_TRUE(serv->policy().hasRow);
    EXPECT_TRUE(serv->policy().allowedSites.contains(QStringLiteral("shop.test")));
    EXPECT_TRUE(serv->policy().allowedSites.contains(QStringLiteral("school.test")));
    EXPECT_TRUE(serv->policy().schedule.contains(QStringLiteral("10=1")));
    // The profile's screentime of 00:10:00 is 600 s, which is 600000 ms.
    EXPECT_EQ(serv->timers().screenshotTimer.interval(), 600000);
    EXPECT_EQ(serv->diagnostics().lines().size(), 2);
    // The second diagnostic line ends with the account name after two spaces and a dash.
    EXPECT_TRUE(serv->diagnostics().lines().at(1).endsWith(QStringLiteral("  - kid")));
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(StartUpTest, WithoutProfileStaysIdleUntilReloadFindsTheFile)
{
    // No profile file exists yet, so the enforcer starts idle and makes no log.
    auto serv = startEnforcer();
    EXPECT_EQ(serv->state(), State::Idle);
    EXPECT_TRUE(serv->timers().profileTimer.isActive()) << "the watch looks for the profile while idle";
    EXPECT_FALSE(serv->timers().breakTimer.isActive());
    EXPECT_TRUE(serv->timers().appLoggerTimer.isActive());
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Log/Log_kid.mdb"))));
    EXPECT_FALSE(serv->StartPause(300000, QString())) << "no pause may start while idle";

    serv->Reload();
    EXPECT_EQ(serv->state(), State::Idle) << "the file is still missing";

    createProfile();
    serv->Reload();
    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
    EXPECT_EQ(serv->UserLogPath(), dir.file(QStringLiteral("Log/Log_kid.mdb")));
    // -1.0 is the stamp while no profile file is loaded, as
    // SwitchToMissingProfileKeepsPolicyUntilTheFileAppears also shows.
    EXPECT_NE(serv->CurrentProfileStamp(), DateTime(-1.0));
}

TEST_F(StartUpTest, ProfileNameIsMatchedWithoutLetterCase)
{
    // The file name is lowercase while the settings key names KIDS.
    createProfile(QStringLiteral("kids"));  // file kids.kdn, settings name KIDS
    auto serv = startEnforcer();
    EXPECT_EQ(serv->state(), State::Enforcing);
}

TEST_F(StartUpTest, AccountWithoutRowIsNoError)
{
    // Only the folder's createProfile is used, so none of the rows the fixture's version inserts
    // exist, and there is no Users row for kid.
    const QString path = dir.createProfile(QStringLiteral("KIDS"));
    auto serv = startEnforcer();
    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_FALSE(serv->policy().hasRow);
    EXPECT_FALSE(serv->policy().user.enableTime);
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(StartUpTest, ReloadWritesAnotherStartEventButNoSecondTimeRow)
{
    createProfile();
    auto serv = startEnforcer();
    serv->Reload();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
    EXPECT_EQ(countRows(QStringLiteral("select count(*) from TIMELOGING")), 1);
}

TEST_F(StartUpTest, BrokenProfileIsReportedOnceAndRecovers)
{
    const QString path = dir.file(QStringLiteral("Profile/KIDS.kdn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a database");
    }
    // startUp and the two Reloads meet the same broken file three times, yet it is reported only
    // once.
    auto serv = startEnforcer();
    serv->Reload();
    serv->Reload();
    EXPECT_EQ(shownErrors.size(), 1) << "a repeating error is reported once";

    QFile::remove(path);
    createProfile();
    serv->Reload();
    EXPECT_EQ(serv->state(), State::Enforcing);
    // The reload that recovers adds no error.
    EXPECT_EQ(shownErrors.size(), 1);
}

// The profile watch, tick by tick.
TEST_F(StartUpTest, ProfileThatAppearsWhileIdleIsLoadedByTheWatch)
{
    // With another account last logged on this instance is passive, yet a profile that appears
    // while it idles is still loaded.
    accounts.setLastLoggedOn(QStringLiteral("mum"));  // a passive instance too
    auto serv = startEnforcer();
    EXPECT_TRUE(echoed.filter(QStringLiteral("waiting for")).size() == 1) << "the idle start says what it waits for";
    serv->watchProfile();
    EXPECT_EQ(serv->state(), State::Idle);

    createProfile();
    serv->watchProfile();
    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_TRUE(serv->timers().running());
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
}

TEST_F(StartUpTest, ReloadThatFailsKeepsThePolicyAndTheChecks)
{
    const QString path = createProfile();
    auto serv = startEnforcer();
    ASSERT_TRUE(serv->policy().user.enableTime);
    for (const char* damage : {"garbage", "locked"}) {
        // Stays null in the garbage case; sqlite3_close on a null handle does nothing, so the
        // close after the watch serves both cases.
        sqlite3* writer = nullptr;
        if (QByteArray(damage) == "locked") {
            // A writer holds the profile beyond the busy timeout.
            QFile::remove(path);
            createProfile();
            // An exclusive transaction on a second connection keeps the profile unreadable until
            // that connection closes after watchProfile.
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &writer), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a profile any more");
        }
        // A stamp 10 s ahead makes the watch attempt a reload for each damage.
        touchProfile(path, 10);
        serv->watchProfile();
        sqlite3_close(writer);
        EXPECT_EQ(serv->state(), State::Enforcing) << damage;
        EXPECT_TRUE(serv->timers().running()) << damage;
        EXPECT_TRUE(serv->policy().user.enableTime) << damage << ": the last policy that loaded stays";
    }
    // Neither failed reload wrote a start event, so only the one from start-up remains.
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);

    QFile::remove(path);
    createProfile();
    dir.runSql(path, QStringLiteral("UPDATE Users SET EnableTime=0"));
    // 20 s ahead lies past the +10 s used for the damages, so the watch sees a newer stamp.
    touchProfile(path, 20);
    serv->watchProfile();
    EXPECT_FALSE(serv->policy().user.enableTime) << "the next change is tried again";
}

// A log database the account damaged, or none at all: the policy still loads and is enforced.
class LogDatabaseTest : public EnforcerFixture {
protected:
    QString logPath() const { return dir.file(QStringLiteral("Log/Log_kid.mdb")); }
    QStringList movedAside() const
    {
        return QDir(dir.file(QStringLiteral("Log")))
            .entryList({QStringLiteral("Log_kid.mdb.damaged-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?"),
                        QStringLiteral("Log_kid.mdb.foreign-*")},
                       QDir::Files | QDir::Dirs | QDir::System);
    }
};

TEST_F(LogDatabaseTest, DamagedLogIsMovedAsideAndANewOneMade)
{
    struct Damage {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // Five damages, each followed by a fresh start-up. The link case points the log path at the
    // template Log.mdb itself.
    const Damage damages[] = {
        {"Garbage",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(8192, 'x'));
         }},
        {"Empty", [](const QString& path) { QFile(path).open(QIODevice::WriteOnly); }},
        {"Folder", [](const QString& path) { QDir().mkpath(path); }},
        {"WithoutTables", [this](const QString& path) { dir.runSql(path, QStringLiteral("CREATE TABLE x (y)")); }},
        // A log elsewhere, linked in (by the account or another): never written through.
        {"LinkToALogElsewhere", [this](const QString& path) { QFile::link(dir.file(QStringLiteral("Log.mdb")), path); }},
    };
    const auto templateBytes = [this] {
        QFile file(dir.file(QStringLiteral("Log.mdb")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Comparing the template's bytes before and after proves nothing was written through the link.
    const QByteArray templateBefore = templateBytes();
    createProfile();
    for (const Damage& damage : damages) {
        // The Log folder is rebuilt empty for each case, so exactly one moved-aside entry is
        // expected per damage.
        QDir(dir.file(QStringLiteral("Log"))).removeRecursively();
        QDir().mkpath(dir.file(QStringLiteral("Log")));
        damage.make(logPath());
        auto serv = startEnforcer();
        EXPECT_EQ(serv->state(), State::Enforcing) << damage.name;
        EXPECT_TRUE(serv->logConnection().isConnected()) << damage.name;
        EXPECT_EQ(movedAside().size(), 1) << damage.name << ": kept for the parent";
        EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1) << damage.name;
        // echoed keeps collecting across cases, hence at least one line.
        EXPECT_TRUE(echoed.filter(QStringLiteral("moved aside")).size() >= 1) << damage.name;
    }
    EXPECT_TRUE(shownErrors.isEmpty());
    EXPECT_EQ(templateBytes(), templateBefore);
}

TEST_F(LogDatabaseTest, WithoutAnyLogTheCountersAreKeptInMemoryUntilOneCanBeMade)
{
    createProfile();
    // With the template gone no log can be made, yet the policy must still be enforced.
    QFile::rename(dir.file(QStringLiteral("Log.mdb")), dir.file(QStringLiteral("Log.mdb.away")));
    auto serv = startEnforcer();
    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_TRUE(serv->timers().running());
    ASSERT_EQ(shownErrors.size(), 1);
    EXPECT_TRUE(shownErrors.first().contains(QStringLiteral("kept in memory")));

    // Five minutes, or 300 s, of today's work, held only in memory.
    serv->timeLog().writeWorkInDay(DateTime::fromTime(0, 5));
    ASSERT_TRUE(serv->timeLog().workInDayToday().has_value());
    EXPECT_EQ(serv->timeLog().workInDayToday()->secondsOfDay(), 300);
    // The watch tries again to make the log without showing the error a second time.
    serv->watchProfile();
    EXPECT_EQ(shownErrors.size(), 1) << "reported once, tried again at each watch: "
                                     << shownErrors.join(QLatin1Char('|')).toStdString();

    QFile::rename(dir.file(QStringLiteral("Log.mdb.away")), dir.file(QStringLiteral("Log.mdb")));
    serv->watchProfile();
    ASSERT_TRUE(serv->logConnection().isConnected());
    // 300 s is 300/86400 = 0.003472 of a day, the WORKINDAY value the new log must receive.
    EXPECT_EQ(
        countRows(QStringLiteral("select count(*) from TIMELOGING where WORKINDAY > 0.0034 and WORKINDAY < 0.0035")), 1)
        << "the new log gets the minutes counted meanwhile";
}

TEST_F(LogDatabaseTest, LogFoundDamagedLaterIsReplacedAtTheNextWatch)
{
    createProfile();
    auto serv = startEnforcer();
    // A statement meets a damaged file: the connection remembers it.
    serv->logConnection().connection().noteFailure(DatabaseError("database disk image is malformed", 11));
    EXPECT_FALSE(serv->logConnection().isConnected());
    serv->watchProfile();
    EXPECT_TRUE(serv->logConnection().isConnected());
    EXPECT_EQ(movedAside().size(), 1);
}

TEST_F(LogDatabaseTest, LogOverwrittenOrRemovedUnderTheConnectionIsReplacedAtTheNextWatch)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
        int keptForTheParent;  // files moved aside
    } damages[] = {
        {"overwritten in place, WAL removed",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(QByteArray(4096, 'x'));
             file.close();
             QFile::remove(path + QStringLiteral("-wal"));
         },
         1},
        {"removed", [](const QString& path) { QFile::remove(path); }, 0},
        {"replaced by a copy",
         [](const QString& path) {
             const QString copy = path + QStringLiteral(".copy");
             ASSERT_TRUE(QFile::copy(path, copy));
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(copy, path));
         },
         1},
    };
    createProfile();
    auto serv = startEnforcer();
    for (const auto& row : damages) {
        SCOPED_TRACE(row.name);
        // Each case starts from an intact, connected log, because the previous watch replaced the
        // damaged one.
        ASSERT_TRUE(serv->logConnection().checkFile()) << "the files as connected are intact";
        const int asideBefore = static_cast<int>(movedAside().size());
        row.damage(logPath());
        clock.advanceSeconds(1);  // a new time stamp for the file moved aside
        serv->watchProfile();
        EXPECT_TRUE(serv->logConnection().isConnected());
        // After each replacement the counters row is written again, so the new log holds exactly
        // one.
        EXPECT_EQ(countRows(QStringLiteral("select count(*) from TIMELOGING")), 1) << "the counters were written again";
        // Removal leaves nothing to move aside, while the overwritten file and the replacing copy
        // each add one.
        EXPECT_EQ(static_cast<int>(movedAside().size()), asideBefore + row.keptForTheParent);
    }
}

class ProfileWatchTest : public EnforcerFixture {};

TEST_F(ProfileWatchTest, UnchangedProfileIsNotReloaded)
{
    createProfile();
    auto serv = startEnforcer();
    // The same file with the same stamp, so no reload happens.
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
}

TEST_F(ProfileWatchTest, RewrittenProfileReloadsOnlyForTheActiveUser)
{
    const QString path = createProfile();
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    auto serv = startEnforcer();

    // mum is active, so this passive instance ignores the newer stamp.
    touchProfile(path, 10);
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1) << "passive instance keeps its policy";

    accounts.setLastLoggedOn(QStringLiteral("kid"));
    // Once kid is active the pending change is seen, and the watch after it finds nothing new.
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2)
        << "the change is seen once the user is active";
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
}

// The configuration program saves into a copy and renames it into place; a
// second save within the stamp's 2-second step is still a new file.
TEST_F(ProfileWatchTest, AProfileRenamedIntoPlaceWithTheSameStampIsReloaded)
{
    const QString path = createProfile();
    auto serv = startEnforcer();
    const QString copy = path + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(path, copy));
    dir.runSql(copy, QStringLiteral("UPDATE Users SET CustMess = 'renamed'"));
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
    // The copy receives the original's access and modification times before the rename, so only
    // the file's replacement can reveal the change, not its stamp.
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);

    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
    // The loaded policy really comes from the renamed copy.
    EXPECT_EQ(serv->policy().user.custMess, QStringLiteral("renamed"));
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
}

TEST_F(ProfileWatchTest, AnotherProfileIsLoadedByEveryInstance)
{
    createProfile();
    createProfile(QStringLiteral("TEENS"));
    accounts.setLastLoggedOn(QStringLiteral("mum"));
    auto serv = startEnforcer();

    // Even while passive, a changed profile name is loaded at the next watch.
    writeSettings(QStringLiteral("TEENS"));
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
    EXPECT_TRUE(serv->CurrentProfilePath().endsWith(QStringLiteral("TEENS.kdn")));
}

TEST_F(ProfileWatchTest, SwitchToMissingProfileKeepsPolicyUntilTheFileAppears)
{
    createProfile();
    auto serv = startEnforcer();

    writeSettings(QStringLiteral("LATER"));
    // The named file is missing, so there is no reload, the stamp drops to -1.0 and the last
    // policy stays.
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
    EXPECT_EQ(serv->CurrentProfileStamp(), DateTime(-1.0));
    EXPECT_TRUE(serv->policy().hasRow) << "the old policy stays in force";

    createProfile(QStringLiteral("LATER"));
    // With the stamp at -1.0, the file's first appearance triggers the reload.
    serv->watchProfile();
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
}

TEST_F(ProfileWatchTest, ActiveUserIsComparedExactly)
{
    struct Case {
        const char* lastLoggedOn;
        bool active;
    };
    createProfile();
    auto serv = startEnforcer();
    // Only an exact, case-sensitive match with no trailing space makes the account active, and an
    // empty name matches nothing.
    for (const Case& c : {Case{"kid", true}, Case{"Kid", false}, Case{"", false}, Case{"kid ", false}}) {
        accounts.setLastLoggedOn(QString::fromUtf8(c.lastLoggedOn));
        EXPECT_EQ(serv->user().isActive(), c.active) << c.lastLoggedOn;
    }
}

class PauseTest : public EnforcerFixture {};

TEST_F(PauseTest, WrongPasswordChangesNothing)
{
    createProfile();
    auto serv = startEnforcer();
    // The profile holds the plain password 'secret', so a different letter case or a trailing
    // space counts as wrong.
    for (const char* typed : {"", "Secret", "secret ", "wrong"})
        EXPECT_FALSE(serv->StartPause(1200000, QString::fromUtf8(typed))) << typed;
    EXPECT_TRUE(serv->timers().running());
    EXPECT_EQ(serv->state(), State::Enforcing);
}

TEST_F(PauseTest, RightPasswordPausesUntilTheTimerReloads)
{
    // This time the password is stored as a hash.
    createProfile(QStringLiteral("KIDS"), hashProfilePassword(QStringLiteral("secret")));
    auto serv = startEnforcer();

    // A 20-minute pause (1200000 ms) stops the profile watch and accounting while the app logger
    // keeps running.
    ASSERT_TRUE(serv->StartPause(1200000, QStringLiteral("secret")));
    EXPECT_EQ(serv->state(), State::Paused);
    EXPECT_FALSE(serv->timers().profileTimer.isActive());
    EXPECT_FALSE(serv->timers().accountingTimer.isActive());
    EXPECT_TRUE(serv->timers().appLoggerTimer.isActive());
    EXPECT_EQ(serv->pauseTimer().interval(), 1200000);

    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret"))) << "a second pause restarts the first";
    EXPECT_EQ(serv->pauseTimer().interval(), 300000);

    // Ending the pause reloads the profile, hence a second start event.
    serv->endPause();
    EXPECT_EQ(serv->state(), State::Enforcing);
    EXPECT_TRUE(serv->timers().running());
    EXPECT_FALSE(serv->pauseTimer().isActive());
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 2);
}

// The password cannot be found by trying at the dialog: each wrong one in a
// row doubles the wait before the next try, during which even the right one
// is refused unchecked.
TEST_F(PauseTest, EachWrongPasswordMakesTheNextTryWaitLonger)
{
    createProfile();
    auto serv = startEnforcer();
    // The waits after the 1st to 4th wrong try in a row are 1, 2, 4 and 8 s. One millisecond short
    // of the wait even the right password is refused, and once the wait has passed it reads 0.
    for (int wait : {1, 2, 4, 8}) {
        ASSERT_FALSE(serv->StartPause(300000, QStringLiteral("guess")));
        EXPECT_EQ(serv->pauseWaitSeconds(), wait);
        clock.advanceMs(wait * 1000 - 1);
        EXPECT_FALSE(serv->StartPause(300000, QStringLiteral("secret"))) << "refused during the wait of " << wait;
        clock.advanceMs(1);
        EXPECT_EQ(serv->pauseWaitSeconds(), 0);
    }
    // The right password is accepted after the last wait and resets the count of wrong tries.
    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret")));
    serv->endPause();

    // A right password starts the count again; the wait never exceeds 5 minutes.
    ASSERT_FALSE(serv->StartPause(300000, QStringLiteral("guess")));
    EXPECT_EQ(serv->pauseWaitSeconds(), 1);
    // The clock skips each wait so that every guess is actually checked. Doubling would make the
    // 12th wrong try in a row wait 2^11 = 2048 s, so the cap must apply.
    for (int failure = 2; failure <= 12; ++failure) {
        clock.advanceSeconds(serv->pauseWaitSeconds());
        ASSERT_FALSE(serv->StartPause(300000, QStringLiteral("guess")));
    }
    EXPECT_EQ(serv->pauseWaitSeconds(), enforcer::PasswordAttempts::kLongestWaitSeconds);
}

TEST_F(PauseTest, LegacyPlainPasswordStillWorks)
{
    // The stored plain text contains an apostrophe, which jetQuoted keeps inside the literal.
    createProfile(QStringLiteral("KIDS"), QStringLiteral("kid's pass"));
    auto serv = startEnforcer();
    EXPECT_TRUE(serv->StartPause(300000, QStringLiteral("kid's pass")));
}

class ExitTest : public EnforcerFixture {};

TEST_F(ExitTest, ExitSequenceWritesTerminatedOnce)
{
    createProfile();
    auto serv = startEnforcer();
    bool finished = false;
    QObject::connect(serv.get(), &Enforcer::exitFinished, [&finished] { finished = true; });

    serv->runExitSequence();
    // A second run must write no second closing row.
    serv->runExitSequence();
    EXPECT_TRUE(finished);
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), 1);
    EXPECT_FALSE(serv->timers().running());
}

TEST_F(ExitTest, IdleExitWritesNoRow)
{
    auto serv = startEnforcer();
    serv->runExitSequence();
    // -1 from countRows means the log file was never made.
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), -1) << "no log database was made";
    EXPECT_TRUE(shownErrors.isEmpty());
}

TEST_F(ExitTest, CheckForUpdatesOpensTheWebSite)
{
    auto serv = startEnforcer();
    serv->CheckForUpdates();
    // The fake shell records each address it is asked to open.
    EXPECT_EQ(shell.opened, QStringList{Enforcer::kUpdatesAddress});
}

}  // namespace
}  // namespace keldrin::test

namespace keldrin::test {
namespace {

// Records the calls the main window makes to a subsystem.
class RecordingSubsystem final : public enforcer::EnforcerSubsystem {
public:
    // calls_ refers to the test's list, which must outlive the subsystem.
    explicit RecordingSubsystem(QStringList& calls, bool failOnExit = false) : calls_(calls), failOnExit_(failOnExit) {}
    void beforeReload() override { calls_ << QStringLiteral("beforeReload"); }
    void timersStarted() override { calls_ << QStringLiteral("timersStarted"); }
    void policyLoaded() override { calls_ << QStringLiteral("policyLoaded"); }
    void paused() override { calls_ << QStringLiteral("paused"); }
    void exiting() override
    {
        calls_ << QStringLiteral("exiting");
        // Throws as a locked database would, to show that the exit sequence goes on past a failing
        // subsystem.
        if (failOnExit_)
            throw DatabaseError("database is locked", 5);
    }

private:
    QStringList& calls_;
    bool failOnExit_;
};

class SubsystemTest : public EnforcerFixture {};

TEST_F(SubsystemTest, EnforcerCallsSubsystemsThroughTheLifeOfThePolicy)
{
    createProfile();
    QStringList calls;
    auto serv = makeEnforcer();
    serv->addSubsystem(std::make_unique<RecordingSubsystem>(calls));
    serv->startUp();
    // startUp sends no beforeReload, only the timers starting and then the policy being loaded.
    EXPECT_EQ(calls, (QStringList{"timersStarted", "policyLoaded"}));

    calls.clear();
    serv->Reload();
    EXPECT_EQ(calls, (QStringList{"beforeReload", "timersStarted", "policyLoaded"}));

    calls.clear();
    // The default profile holds the plain password, which is accepted as in
    // LegacyPlainPasswordStillWorks.
    ASSERT_TRUE(serv->StartPause(300000, QStringLiteral("secret")));
    serv->runExitSequence();
    EXPECT_EQ(calls, (QStringList{"paused", "exiting"}));
}

TEST_F(SubsystemTest, FailingExitStepStillWritesTheClosingRow)
{
    createProfile();
    QStringList calls;
    auto serv = makeEnforcer();
    serv->addSubsystem(std::make_unique<RecordingSubsystem>(calls, true));
    serv->startUp();
    serv->runExitSequence();
    EXPECT_EQ(countEvents(logdb::kProgramTerminated, logdb::kActionClose), 1);
    // The subsystem's error text is shown once, and the closing row is still written.
    EXPECT_EQ(shownErrors, QStringList{QStringLiteral("database is locked")});
}

}  // namespace
}  // namespace keldrin::test

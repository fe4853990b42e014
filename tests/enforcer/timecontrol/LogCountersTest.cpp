// The account's log against everything else that touches it: readers (root's
// sqlite3, the statistics), companions a root program left behind, counters
// the account sets back, modes it takes away. Whatever happens, the counters
// of the run survive and the log is not replaced.

#include "tests/enforcer/timecontrol/TimeControlFixture.h"
#include "tests/support/FileAccessAs.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::test {
namespace {

// Runs the enforcer as the account through FileAccessAs, against a log that root's sqlite3 and
// other readers work on in between.
class LogCountersTest : public TimeControlFixture {
protected:
    // The folders as installed: Log/ writable by every account (sticky), the
    // rest readable, so the account played by FileAccessAs makes its own log.
    void installForTheAccount()
    {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(dir.file(QStringLiteral("Log"))).constData(), 01777);
    }

    // A log moved aside as damaged gets a name matching this pattern, so an empty list means the
    // log was never taken for replaced.
    QStringList movedAside() const
    {
        return QDir(dir.file(QStringLiteral("Log"))).entryList({QStringLiteral("Log_kid.mdb.damaged-*")});
    }

    // Files beside the log (its companions) that the account does not own.
    QStringList foreignCompanions() const
    {
        QStringList foreign;
        // Only the WAL and shared-memory companions are checked; a missing one is skipped because
        // stat fails.
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat status {};
            const QString path = logPath() + QLatin1String(suffix);
            if (::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_uid != FileAccessAs::kAccount)
                foreign.append(path);
        }
        return foreign;
    }

    // Runs the sqlite3 program as root on the log.
    void sqlite3(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/sqlite3"), arguments);
        // Waits up to ten seconds; a hang or a non-zero exit fails the test with sqlite3's error
        // text.
        ASSERT_TRUE(process.waitForFinished(10000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // The account's enforcer, started, counting `minutes` and ended (its
    // connection closed, as at a log-off).
    void runAsTheAccount(int minutes)
    {
        // While this object is in scope, the enforcer's file work is done as the account.
        FileAccessAs account;
        start();
        for (int minute = 0; minute < minutes; ++minute)
            tickAfter(60);
        // The exit sequence closes the connection, as a log-off does, before the enforcer is
        // destroyed.
        serv->runExitSequence();
        serv.reset();
    }
};

TEST_F(LogCountersTest, ReadersOfTheLogLeaveEveryCounterAndRow)
{
    // Skipped where FileAccessAs cannot act as another account.
    if (!FileAccessAs::possible())
        GTEST_SKIP() << "root plays the account here";
    installForTheAccount();
    {
        FileAccessAs account;
        // Two minutes are counted as the account; `serv` outlives the block and is used again
        // below.
        start();
        tickAfter(60);
        tickAfter(60);
    }
    const QString log = logPath();
    const struct {
        const char* name;
        std::function<void()> read;
    } readers[] = {
        {"root's sqlite3 reads and closes",
         [&] {
             sqlite3({log, QStringLiteral("select count(*) from TIMELOGING")});
         }},
        {"root's sqlite3 reads read-only",
         [&] {
             sqlite3({QStringLiteral("-readonly"), log, QStringLiteral("select * from mainlogbase")});
         }},
        {"root's sqlite3 checkpoints",
         [&] {
             // A TRUNCATE checkpoint moves the WAL into the log and empties it.
             sqlite3({log, QStringLiteral("pragma wal_checkpoint(TRUNCATE)")});
         }},
        // After the checkpoint the enforcer looks at the log's header again; the
        // reader must still not find itself the last connection and remove the WAL.
        {"root's sqlite3 reads and closes after a checkpoint",
         [&] {
             sqlite3({log, QStringLiteral("select count(*) from mainlogbase")});
         }},
        {"a read-only connection of root's (the statistics)",
         [&] {
             // The statistics' own read-only connection, opened and queried while the enforcer's
             // connection stays open.
             Connection statistics(clock);
             statistics.open(logdb::connectionText(log), OpenMode::ReadOnly);
             Query rows(statistics, QStringLiteral("select count(*) from INETLOG"));
             rows.open();
         }},
    };
    // Two minutes are counted before the first reader, and each reader adds one.
    int minutes = 2;
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        reader.read();
        {
            FileAccessAs account;
            // After each reader, the account watches the profile and ticks, so the enforcer looks
            // at the log again and counts one more minute.
            serv->watchProfile();
            tickAfter(60);
        }
        ++minutes;
        EXPECT_TRUE(serv->logConnection().isConnected());
        EXPECT_TRUE(movedAside().isEmpty()) << "the log was taken for replaced";
        // For example, after the first reader `minutes` is 3, which gives "00:03:00" and 180 week
        // seconds.
        EXPECT_EQ(workInDay(), QStringLiteral("00:%1:00").arg(minutes, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(workInWeek(), 60 * minutes);
        // A single start event means the run's first row is still there, so the log was not made
        // new.
        EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1);
        // Root's reads must leave no companion owned by another user.
        EXPECT_EQ(foreignCompanions(), QStringList());
    }
    EXPECT_TRUE(shownErrors.isEmpty()) << shownErrors.join(QLatin1Char('|')).toStdString();
}

TEST_F(LogCountersTest, CompanionsARootProgramLeftCostNoCounter)
{
    if (!FileAccessAs::possible())
        GTEST_SKIP() << "root plays the account here";
    installForTheAccount();
    runAsTheAccount(2);
    // A root program read the log and left its WAL and shared memory behind, root's own.
    sqlite3({QStringLiteral("-readonly"), logPath(), QStringLiteral("select count(*) from TIMELOGING")});
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(logPath() + QLatin1String(suffix));
        ASSERT_EQ(::chown(path.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    }

    {
        FileAccessAs account;
        start();
        for (int minute = 0; minute < 3; ++minute) {
            tickAfter(60);
            serv->watchProfile();
        }
        const std::optional<DateTime> counted = serv->timeLog().workInDayToday();
        ASSERT_TRUE(counted.has_value());
        // Two minutes from the first run plus three here make five, held in memory while the
        // companions block writing.
        EXPECT_EQ(counted->secondsOfDay(), 5 * 60) << "counted in memory";
    }
    EXPECT_TRUE(movedAside().isEmpty());
    EXPECT_EQ(foreignCompanions().size(), 2) << "the account cannot remove them";
    // At most two error messages, so repeated checks add no more.
    EXPECT_LE(shownErrors.size(), 2) << "reported once: " << shownErrors.join(QLatin1Char('|')).toStdString();
    const qsizetype reported = shownErrors.size();

    // Root (the parent, the configuration program) takes them away.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(logPath() + QLatin1String(suffix));
    {
        FileAccessAs account;
        // With the companions gone, watching the profile lets the counters reach the log again.
        serv->watchProfile();
        tickAfter(60);
    }
    // Five minutes plus one more tick give six minutes, or 360 week seconds.
    EXPECT_EQ(workInDay(), QStringLiteral("00:06:00"));
    EXPECT_EQ(workInWeek(), 360);
    EXPECT_EQ(foreignCompanions(), QStringList());
    EXPECT_TRUE(movedAside().isEmpty());
    // The start row of the first run must survive.
    EXPECT_EQ(countEvents(logdb::kProgramStarted, logdb::kActionStart), 1) << "the first run's row is kept";
    EXPECT_EQ(shownErrors.size(), reported);
}

TEST_F(LogCountersTest, CounterSetBackInTheLogIsWrittenBackAndReportedOnce)
{
    const struct {
        const char* name;
        const char* sql;
    } setBacks[] = {
        {"DayCounterZeroed", "UPDATE TIMELOGING SET WORKINDAY = 0"},
        {"WeekCounterZeroed", "UPDATE TIMELOGING SET WORKINWEEK = 0"},
        {"CountersOfYesterday",
         "UPDATE TIMELOGING SET LASTWORKINDAY = LASTWORKINDAY - 1, "
         "LASTWORKINWEEK = LASTWORKINWEEK - 7"},
        {"RowDeleted", "DELETE FROM TIMELOGING"},
    };
    start();
    for (int minute = 0; minute < 5; ++minute)
        tickAfter(60);
    // Five minutes are counted before the first change, and each row adds one tick.
    int minutes = 5;
    for (const auto& setBack : setBacks) {
        SCOPED_TRACE(setBack.name);
        // Each change comes from outside, between two ticks.
        dir.runSql(logPath(), QLatin1String(setBack.sql));  // the account, with sqlite3
        tickAfter(60);
        ++minutes;
        // After each change, the next tick writes back the run's own count plus the new minute,
        // giving 6, 7, 8 and 9 minutes.
        EXPECT_EQ(workInDay(), QStringLiteral("00:%1:00").arg(minutes, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(workInWeek(), 60 * minutes);
        // The restore alert is logged once in the run, not once per change.
        EXPECT_EQ(countEvents(logdb::kCountersRestored, logdb::kActionAlert), 1) << "once in the run";
    }
}

TEST_F(LogCountersTest, CounterSetBackIsNotObeyedByTheLimitCheck)
{
    setPolicy(QStringLiteral("EnableTotalTime=-1, TotalTime='00:02'"));
    start();
    for (int minute = 0; minute < 3; ++minute)
        tickAfter(60);
    // Zeroes the day counter in the file after three minutes, against a two-minute limit.
    dir.runSql(logPath(), QStringLiteral("UPDATE TIMELOGING SET WORKINDAY = 0"));
    control->checkLimits();
    EXPECT_EQ(session.requests, QStringList{QStringLiteral("lock")});
    // The check judged the run's own three minutes, and those minutes were written back.
    EXPECT_EQ(workInDay(), QStringLiteral("00:03:00"));
}

TEST_F(LogCountersTest, OwnLogMadeUnreadableOrReadOnlyIsGivenItsModeBackAndRead)
{
    if (!FileAccessAs::possible())
        GTEST_SKIP() << "root plays the account here";
    installForTheAccount();
    const QByteArray log = QFile::encodeName(logPath());
    runAsTheAccount(3);
    int minutes = 3;
    // Unreadable, read-only and write-only, each set between two log-ons and again while the
    // enforcer runs.
    for (const mode_t mode : {0000, 0400, 0200}) {
        SCOPED_TRACE(mode);
        {
            FileAccessAs account;
            ASSERT_EQ(::chmod(log.constData(), mode), 0) << "between two log-ons";
            start();
            tickAfter(60);
            ASSERT_EQ(::chmod(log.constData(), mode), 0) << "while the enforcer runs";
            serv->watchProfile();
            tickAfter(60);
            serv->runExitSequence();
            serv.reset();
        }
        // Each round counts two minutes, so 3 becomes 5, 7 and 9.
        minutes += 2;
        struct stat status {};
        ASSERT_EQ(::stat(log.constData(), &status), 0);
        // The mode given back is 0600, whatever mode the account set.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_TRUE(movedAside().isEmpty());
        EXPECT_EQ(workInDay(), QStringLiteral("00:%1:00").arg(minutes, 2, 10, QLatin1Char('0')));
    }
}

}  // namespace
}  // namespace keldrin::test

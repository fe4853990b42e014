/*
 * Drives WalCheckpointer against a raw SQLite writer on a WAL database in a temporary folder. Each
 * test commits rows of 3000-byte blobs and watches the main database file's size, which grows only
 * when log pages are copied back, so the size shows when a checkpoint happened. checkpointsRun
 * counts the checkpoints the checkpointer's own thread ran, and eventually polls for them because
 * that thread works on its own schedule.
 */
#include "platform/database/WalCheckpointer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace keldrin {
namespace {

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    // ASSERT inside a void helper returns only from this helper on failure.
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

// Waits (at most 10 s) until done() holds.
bool eventually(const std::function<bool()>& done)
{
    // Up to 1000 checks 10 ms apart; done is checked once more after the loop, so a condition met
    // during the last sleep still counts.
    for (int i = 0; i < 1000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class WalCheckpointerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        // The single-column table takes the blob rows; WAL is needed for the checkpointer to have
        // a log to copy.
        exec(writer, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE t (v BLOB)");
    }
    void TearDown() override { sqlite3_close(writer); }

    // One commit per row: three pages of log each (the row's page, the table's
    // root, the database header).
    void writeRows(int rows)
    {
        for (int i = 0; i < rows; ++i)
            exec(writer, "INSERT INTO t VALUES (zeroblob(3000))");
    }
    // Only the main file, never the -wal file, so growth means log pages were copied in.
    qint64 databaseSize() const { return QFileInfo(QFile::decodeName(path)).size(); }

    QTemporaryDir dir;
    QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("log.db")));
    sqlite3* writer = nullptr;
};

TEST_F(WalCheckpointerTest, LongLogIsCheckpointedByTheThreadNotByTheCommit)
{
    const qint64 before = databaseSize();
    WalCheckpointer checkpointer(writer, path);
    // A tenth of the threshold in rows is about three tenths of it in frames, still below it.
    writeRows(WalCheckpointer::kFramesPerCheckpoint / 10);
    EXPECT_EQ(databaseSize(), before) << "no checkpoint below the threshold";
    EXPECT_EQ(checkpointer.checkpointsRun(), 0);

    writeRows(WalCheckpointer::kFramesPerCheckpoint);
    ASSERT_TRUE(eventually([&] { return checkpointer.checkpointsRun() >= 1; }));
    // 300 rows of 3000 bytes is a lower bound on what the copied pages add to the file.
    EXPECT_TRUE(eventually([&] { return databaseSize() > before + 300 * 3000; }))
        << "the log's pages are copied into the database";

    // The writer restarts the log once it is copied, and goes on.
    writeRows(10);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(writer, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    // The first batch, the second batch and the last ten rows are all there.
    EXPECT_EQ(sqlite3_column_int(count, 0), WalCheckpointer::kFramesPerCheckpoint * 11 / 10 + 10);
    sqlite3_finalize(count);
}

TEST_F(WalCheckpointerTest, WriterKeepsItsOwnCheckpointsWhenTheThreadCannotOpenTheFile)
{
    const qint64 before = databaseSize();
    // A path the thread cannot open.
    WalCheckpointer checkpointer(writer, path + ".missing");
    writeRows(WalCheckpointer::kFramesPerCheckpoint);
    EXPECT_EQ(checkpointer.checkpointsRun(), 0);
    // The file still grows because SQLite's own checkpoints on commit still run.
    EXPECT_GT(databaseSize(), before + 300 * 3000) << "the commits checkpointed as SQLite does by itself";
}

TEST_F(WalCheckpointerTest, StoppingLeavesTheLastCheckpointToTheWritersClose)
{
    {
        // The checkpointer is destroyed while the writer is still open, so the writer's close
        // below does the last checkpoint.
        WalCheckpointer checkpointer(writer, path);
        writeRows(20);
    }
    sqlite3_close(writer);
    writer = nullptr;
    EXPECT_FALSE(QFile::exists(QFile::decodeName(path + "-wal"))) << "the close checkpointed and removed the log";
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT count(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 20);
    sqlite3_finalize(count);
    sqlite3_close(reader);
}

}  // namespace
}  // namespace keldrin

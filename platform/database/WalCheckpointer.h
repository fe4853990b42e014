#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace keldrin {

// Runs the checkpoints of a WAL database on a thread of its own. SQLite would
// run them inside the commit that crosses the threshold, copying the log into
// the database and syncing the disk while the writer (the enforcer's event loop,
// serving the proxy) waits. Here the commit only notes that a checkpoint is due
// and a second connection on the thread does it as a passive checkpoint, which
// never blocks the writer. Durability is SQLite's WAL with synchronous=NORMAL,
// as before: commits are in the log, and the log is checkpointed.
class WalCheckpointer {
public:
    // Log frames after which a checkpoint is due (SQLite's own default).
    static constexpr int kFramesPerCheckpoint = 1000;

    // Takes over the checkpoints of `writer`, an open read-write connection in
    // WAL mode to the file `path`. When a second connection to the file cannot
    // be opened, the writer keeps SQLite's own checkpoints.
    WalCheckpointer(sqlite3* writer, const QByteArray& path);
    // Stops the thread and gives the writer its own checkpoints back; the
    // writer's close then runs the last one.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints run so far (for tests).
    int checkpointsRun() const { return checkpoints_.load(); }

private:
    static int afterCommit(void* self, sqlite3* writer, const char* database, int frames);
    void run();

    sqlite3* const writer_;
    sqlite3* db_ = nullptr;  // the thread's connection
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> due_{false};
    bool stopping_ = false;
    std::atomic<int> checkpoints_{0};
    std::thread thread_;
};

}  // namespace keldrin

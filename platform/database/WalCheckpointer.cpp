#include "platform/database/WalCheckpointer.h"

#include <sqlite3.h>

namespace keldrin {

WalCheckpointer::WalCheckpointer(sqlite3* writer, const QByteArray& path) : writer_(writer)
{
    // A connection knows the file is in WAL mode only once it has read it.
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // The writer keeps SQLite's own checkpoints.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    thread_ = std::thread([this] { run(); });
    // Replaces SQLite's automatic checkpoint, which is itself such a hook.
    sqlite3_wal_hook(writer_, &WalCheckpointer::afterCommit, this);
}

WalCheckpointer::~WalCheckpointer()
{
    if (!db_)
        return;
    sqlite3_wal_autocheckpoint(writer_, kFramesPerCheckpoint);  // the writer's own again
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(db_);
}

int WalCheckpointer::afterCommit(void* self, sqlite3*, const char*, int frames)
{
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    // Every commit until the checkpoint is done sees a long log; one wake-up is enough.
    if (frames >= kFramesPerCheckpoint && !checkpointer->due_.exchange(true)) {
        // Taking the lock orders this with the thread's check of due_, so the
        // wake-up cannot fall between its check and its wait.
        {
            const std::lock_guard lock(checkpointer->mutex_);
        }
        checkpointer->wake_.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || due_.load(); });
        if (stopping_)
            return;
        lock.unlock();
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        ++checkpoints_;
        due_ = false;
        lock.lock();
    }
}

}  // namespace keldrin

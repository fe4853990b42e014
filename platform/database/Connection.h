#pragma once

#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace keldrin {

class Query;
class WalCheckpointer;

enum class OpenMode {
    ReadWrite,
    ReadOnly
};
// Profiles keep SQLite's rollback journal (each save changes the file's time,
// which the enforcer watches); log databases use WAL so readers in other
// processes never block the writer.
enum class JournalMode {
    Rollback,
    Wal
};

// A connection to one database file, opened from a connection text of the form
// "Provider=...;Data Source=PATH;..." (only Data Source is used; a value may be
// quoted with double quotes). The connection registers the Jet functions
//   DATE()                  today at midnight, from `clock`, as a day number
//                           (the engine's date(text) stays as it is);
//   Format(value, pattern)  a day number, or a text DateTime::parse reads,
//                           formatted by DateTime::format; NULL stays NULL and
//                           any other value comes back unchanged.
//
// Closing (or destroying) the connection finalizes the compiled statements of
// its queries, so the file is really closed: a statement left open would keep
// SQLite's hold on the file and its companions, which a new connection to the
// same file in this process would share.
//
// Not thread-safe; one connection belongs to one thread.
class Connection {
public:
    explicit Connection(const Clock& clock);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes any open file, then opens the file named by the connection text.
    // A missing file is an error (nothing is created), and so is a file that is
    // no database. Sets a busy timeout of 2 s, and WAL with synchronous=NORMAL
    // when asked (read-write only; Rollback leaves the file's journal mode
    // alone); a WAL connection's checkpoints then run on a thread of their own
    // (see WalCheckpointer). Throws DatabaseError "cannot open database PATH: <engine message>"
    // with the engine's code on failure; the connection is then closed.
    void open(const QString& connectionText, OpenMode mode, JournalMode journal = JournalMode::Rollback);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }

    // The Data Source of a connection text; empty when there is none.
    static QString dataSourceOf(const QString& connectionText);

    // Runs several statements of plain SQLite text (schema scripts); throws DatabaseError.
    void executeScript(const QString& sql);
    // Groups writes: begin / commit a transaction, or roll it back (after a
    // failed write). Throws DatabaseError.
    void begin();
    void commit();
    void rollback();
    // Whether a transaction is open (false when the connection is closed).
    bool inTransaction() const;

    sqlite3* handle() const { return db_; }
    // The first `count` bytes of the database file, read through the
    // connection's own file handle (missing bytes read as zero); nothing when
    // the connection is closed or the read fails. A caller must not open and
    // close the file itself while connected: the process's locks on a file go
    // with any descriptor of it that closes, and another process's connection
    // would then take itself for the last one and remove the WAL.
    std::optional<QByteArray> readFileStart(int count) const;
    // Changes at every open: statements prepared on an earlier file are stale.
    quint64 generation() const { return generation_; }

    // Whether a statement on this connection found the file damaged since it was
    // opened (see DatabaseError::fileDamaged). Queries set it.
    bool damaged() const { return damaged_; }
    // Whether a statement failed in a way a new open may cure since it was
    // opened (see DatabaseError::connectionStale).
    bool stale() const { return stale_; }
    void noteFailure(const DatabaseError& error)
    {
        damaged_ = damaged_ || error.fileDamaged();
        stale_ = stale_ || error.connectionStale();
    }

private:
    friend class Query;
    void attach(Query* query) { queries_.push_back(query); }
    void detach(Query* query);

    const Clock& clock_;
    std::vector<Query*> queries_;  // made on this connection, alive
    sqlite3* db_ = nullptr;
    std::unique_ptr<WalCheckpointer> checkpointer_;
    QString path_;
    quint64 generation_ = 0;
    bool damaged_ = false;
    bool stale_ = false;
};

}  // namespace keldrin

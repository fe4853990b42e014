#pragma once

#include "platform/Clock.h"

#include <QString>

struct sqlite3;

namespace keldrin {

enum class OpenMode { ReadWrite, ReadOnly };
// Profiles keep SQLite's rollback journal (each save changes the file's time,
// which the enforcer watches); log databases use WAL so readers in other
// processes never block the writer.
enum class JournalMode { Rollback, Wal };

// A connection to one database file, opened from a connection text of the form
// "Provider=...;Data Source=PATH;..." (only Data Source is used; a value may be
// quoted with double quotes). The connection registers the Jet functions DATE()
// (today, from `clock`, as a day number) and Format(value, pattern).
//
// Not thread-safe; one connection belongs to one thread.
class Connection {
public:
    explicit Connection(const Clock& clock);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Closes any open file, then opens the file named by the connection text.
    // A missing file is an error (nothing is created). Sets a busy timeout, and
    // WAL when asked (read-write only). Throws DatabaseError with the engine's
    // message on failure; the connection is then closed.
    void open(const QString& connectionText, OpenMode mode,
              JournalMode journal = JournalMode::Rollback);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    QString path() const { return path_; }

    // The Data Source of a connection text; empty when there is none.
    static QString dataSourceOf(const QString& connectionText);

    // Runs several statements of plain SQLite text (schema scripts); throws DatabaseError.
    void executeScript(const QString& sql);
    // Groups writes: begin / commit a transaction. Throws DatabaseError.
    void begin();
    void commit();

    sqlite3* handle() const { return db_; }
    const Clock& clock() const { return clock_; }

private:
    const Clock& clock_;
    sqlite3* db_ = nullptr;
    QString path_;
};

}  // namespace keldrin

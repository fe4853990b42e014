#pragma once

#include "platform/database/Connection.h"

#include <QString>

#include <optional>

#include <sys/types.h>

namespace keldrin::enforcer {

// The connection to the log database of the account the enforcer runs for.
// The tables (EventLog, TimeLog, the internet log, ApplicationLog) run their own
// statements on it.
//
// The log belongs to the account, so the account can damage it. connect() makes
// a usable log whatever it finds: a file that is not a log is moved aside (kept
// for the parent) and a new one is made from the template. When no log can be
// made (the template missing, the folder not writable) the connection stays
// closed and the tables keep what they need in memory.
class LogConnection {
public:
    enum class Outcome {
        Connected,  // the existing log (or a first one made from the template)
        Replaced,  // a damaged log, or what was not this account's file, was moved aside and a new one made
        Unavailable,  // no usable log: see errorText()
    };

    LogConnection(const Clock& clock, QString account);

    // Connects read-write with WAL to `userLogPath`, copying `templatePath` there
    // when no file is there; a link or another account's file there is moved
    // aside unopened (logdb::ensureUserLog). A file that cannot be opened as a log (no database,
    // empty, a folder, without the log's tables) or that a statement found
    // damaged is renamed to "<path>.damaged-<yyyymmdd-hhmmss>" (with its -wal and
    // -shm files) and replaced by a copy of the template. Never throws.
    Outcome connect(const QString& userLogPath, const QString& templatePath);
    // Connected, and no statement (or checkFile) has found the file damaged since.
    bool isConnected() const { return connection_.isOpen() && !connection_.damaged() && !replaced_; }
    // Whether the files at the log's path are still the ones connected to, the
    // log a database file: the account can overwrite or remove them under the
    // open connection, which SQLite does not notice while it writes into a WAL
    // nobody will read. When not, the connection counts as damaged (the next
    // connect() moves the files aside). Returns isConnected(). A few system
    // calls: the profile watch calls it.
    bool checkFile();
    // Why the last connect() gave Unavailable; where it moved a damaged log.
    const QString& errorText() const { return errorText_; }
    const QString& movedAsidePath() const { return movedAside_; }

    // The USERNAME of every row written.
    const QString& account() const { return account_; }
    Connection& connection() { return connection_; }
    const Clock& clock() const { return clock_; }

private:
    // Opens the file and checks that it holds the log's tables. Throws DatabaseError.
    void openLog(const QString& path);
    bool moveAside(const QString& path);
    // Makes sure the log at `path` is this account's own file, copying the
    // template when there is none; `made` tells which. False with errorText().
    bool makeLog(const QString& templatePath, const QString& path, bool& made);

    // Device and inode of a file, or nothing when it cannot be read.
    struct FileNode {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const FileNode&, const FileNode&) = default;
    };
    static std::optional<FileNode> nodeOf(const QString& path);

    const Clock& clock_;
    QString account_;
    Connection connection_;
    QString path_;  // of the connected log
    std::optional<FileNode> logNode_;  // the log and its WAL as connected
    std::optional<FileNode> walNode_;
    bool replaced_ = false;  // checkFile found other files at the path
    QString errorText_;
    QString movedAside_;
};

}  // namespace keldrin::enforcer

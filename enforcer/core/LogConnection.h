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
// The log belongs to the account, so the account can damage it; other programs
// (the statistics, sqlite3, a backup) read it at any time, as root or as the
// account. connect() makes a usable log whatever it finds:
// - a file that is not a log (no database, empty, a folder, without the log's
//   tables, or one a statement found damaged) is moved aside, kept for the
//   parent, and a new one is made from the template;
// - a log of the account's own that it made unreadable or read-only is given its
//   mode back (0600) and used;
// - a log that cannot be opened or written for another reason (a file beside it
//   that this account may not write, a folder it may not write) is left as it
//   is: the connection stays closed or keeps failing, the tables keep what they
//   need in memory, and a later connect() tries again.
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
    // aside unopened where this account may (logdb::ensureUserLog: always as
    // root; an account cannot move another's file in the shared folder, and
    // stays unconnected). A damaged file (see above) is renamed to
    // "<path>.damaged-<yyyymmdd-hhmmss>" (with its -wal and -shm files) and
    // replaced by a copy of the template. Never throws.
    Outcome connect(const QString& userLogPath, const QString& templatePath);
    // Connected, and no statement (or checkFile) has found the file damaged since.
    bool isConnected() const { return connection_.isOpen() && !connection_.damaged() && !replaced_; }
    // Connected, but a statement failed in a way that opening again may cure (a
    // companion file this account cannot write, left by another program): the
    // profile watch then connects again.
    bool needsReopen() const { return connection_.isOpen() && connection_.stale(); }
    // Whether the file at the log's path is still the one connected to: the
    // account can overwrite, replace or remove it under the open connection,
    // which SQLite does not notice while it writes into a WAL nobody will read.
    // Judged by the log file alone: its device and inode, and, when its change
    // time moved, its header. The WAL and shared-memory files are SQLite's:
    // another connection's checkpoint or close changes them, so they tell
    // nothing. When replaced, the connection counts as damaged (the next
    // connect() moves the file aside). Returns isConnected(). A few system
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

    // What identifies the connected file: device and inode; the change time
    // says when its header must be read again.
    struct FileNode {
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec changed {};
    };
    static std::optional<FileNode> nodeOf(const QString& path);

    const Clock& clock_;
    QString account_;
    Connection connection_;
    QString path_;  // of the connected log
    std::optional<FileNode> logNode_;  // the log as connected
    bool replaced_ = false;  // checkFile found another file at the path
    QString errorText_;
    QString movedAside_;
};

}  // namespace keldrin::enforcer

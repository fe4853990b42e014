#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace keldrin::guard {

// The guard's state folder (/var/lib/keldrin unless told otherwise): the
// database "guard.db" (counters and event log, mode 0600) and the folder
// "time" with one published counters file per account.
//
// Only this service may write there: the folder and "time" must be real
// folders (not links) owned by the user the service runs as and writable by
// nobody else. Files are made relative to the open folders, without
// following links.
class StateFolder {
public:
    static inline const QString kDatabaseName = QStringLiteral("guard.db");
    static inline const QString kCountersFolder = QStringLiteral("time");
    static inline const QString kLockName = QStringLiteral("guard.lock");

    // Opens the folder at `path`, making it and "time" (mode 0755) when
    // missing, makes the database file (mode 0600) when missing and takes the
    // lock "guard.lock" (mode 0600), held while this object lives: one guard
    // per state folder. nullptr with `error` set when a folder is missing and
    // cannot be made, is a link or no folder, belongs to another user or is
    // writable by group or others, or another guard holds the lock.
    static std::unique_ptr<StateFolder> open(const QString& path, QString* error);
    ~StateFolder();
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    const QString& path() const { return path_; }
    QString databasePath() const;

    // Replaces time/<uid> with `content` in one step (a new file renamed over
    // the old): owned by this user and the group `gid`, mode 0640, so the
    // account may read it and nobody else but this service. False with `error`
    // set when it cannot be written; the old file then stays.
    bool publishCounters(quint32 uid, quint32 gid, const QByteArray& content, QString* error) const;

    // The diagnostic log "guard.log" (mode 0600), opened for appending; -1
    // when it cannot be opened.
    int openLog() const;
    // Writes this process's id into "keldrin-guard.pid" (mode 0644).
    bool writeProcessId(QString* error) const;

private:
    StateFolder(QString path, int folder, int counters);
    // Makes the file `name` (mode 0600) when missing; the open descriptor, or
    // -1 with `error` set when it is no regular file of this user.
    int openOwnFile(const QString& name, QString* error) const;

    QString path_;
    int folder_ = -1;
    int counters_ = -1;
    int lock_ = -1;
};

}  // namespace keldrin::guard

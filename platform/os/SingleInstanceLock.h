#pragma once

#include <QString>

namespace keldrin {

// Holds an exclusive advisory lock on a file for as long as the object lives,
// so a second instance of a program can see that the first one runs. The lock
// goes with the process, however it ends.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(QString lockFilePath);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object now holds the lock; false when another holder has it
    // or the file cannot be opened (reason in errorText()). A link at the path
    // is not followed, and a file of another account is not used.
    bool tryAcquire();
    QString errorText() const { return error_; }

    // The lock file of one program for the running user, whatever display or
    // environment it runs in: "/run/user/<uid>" (when it is the user's own
    // folder, else "/tmp") / "<name>-<uid>-<folder hash>.lock". The hash of the
    // program folder keeps separate installations apart.
    static QString defaultPath(const QString& programName, const QString& programFolder);

private:
    QString path_;
    QString error_;
    int fd_ = -1;
};

}  // namespace keldrin

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>

#include <sys/types.h>

namespace keldrin {

// The owner an account's files are given: the user and group of its passwd entry.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

// The owner of `account`'s files; nullopt when the account has no passwd entry.
std::optional<FileOwner> accountFileOwner(const QString& account);
// The user and group this process makes files as (its file system ids, the
// effective ones unless it set them apart).
FileOwner processFileOwner();

class SharedFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A folder that other accounts can write (the program folder's "Log" and
// "Registry/HKCU", sticky and writable by all): whatever stands in it may have
// been put there by an adversary, as a symbolic link to a file the writer may
// write, a folder, a pipe, or a file of the adversary's own.
//
// Every entry is looked at relative to the folder's descriptor without
// following a link, and a file is made with exclusive creation, so a process
// running as root never writes through a name another account chose. The
// folder itself is opened without following a link at its last component.
class SharedFolder {
public:
    explicit SharedFolder(QString path);

    const QString& path() const { return path_; }

    struct Outcome {
        bool made = false;  // the file was made (it was missing, or found foreign)
        QString movedAside;  // where a foreign entry was moved; empty when none
    };

    // Makes sure that `name` is a regular file with one link, owned by `owner`,
    // with exactly the permission bits `mode`:
    //  - such a file is kept as it is (its mode set to `mode`, through its descriptor);
    //  - any other entry (a symbolic link, whatever it points to; a folder; a
    //    pipe, socket or device; a file of another owner or with other hard
    //    links) is renamed to "<name>.foreign-<n>" (the first number free), kept
    //    for the parent, never followed, opened or changed;
    //  - a missing file is made from `content()` (called only then): written
    //    under a temporary name created exclusively (mode 0600, the writer's),
    //    synced, renamed to `name` only where nothing stands (an entry made
    //    meanwhile is looked at anew), then given to `owner` with `mode`
    //    through its descriptor.
    // Giving a file to another owner needs root. Throws SharedFolderError (naming
    // the entry and the reason) when the folder cannot be opened, an entry
    // cannot be moved aside, the file cannot be made, or `content` throws; a
    // half-made file is removed.
    Outcome ensureFile(const QString& name, const FileOwner& owner, mode_t mode,
                       const std::function<QByteArray()>& content) const;

    // Replaces `name` with a regular file of the writer holding `parts` one
    // after the other, with the permission bits `mode`: written under a
    // temporary name created exclusively, synced, then renamed over whatever
    // stood at `name` (a link there is replaced, never followed). The folder
    // itself must be the writer's own or root's, not a link. Throws
    // SharedFolderError; the old file then stays as it was.
    void replaceFile(const QString& name, std::initializer_list<QByteArrayView> parts, mode_t mode) const;

private:
    QString path_;
};

}  // namespace keldrin

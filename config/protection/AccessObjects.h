#pragma once

#include <QString>

#include <memory>
#include <string>

#include <sys/types.h>

namespace keldrin::config {

// An account as access lists name it: its user id.
using AccountId = uid_t;

enum class AccessKind {
    Deny,  // the account may do nothing with the object
    Allow,  // the account may do what the object's other entries let it do
};

// The one kind of entry written for an account.
struct AccessEntry {
    AccountId account = 0;
    AccessKind kind = AccessKind::Deny;
    // A folder's entry that also reaches what is made inside it later.
    bool inheritable = false;
    // Written on an object because it lies below the folder that was chosen.
    // Only a backend that can record this keeps it (POSIX ACLs cannot).
    bool belowChosenFolder = false;

    bool operator==(const AccessEntry&) const = default;
};

enum class ObjectKind {
    Folder,
    File,  // anything else that has an access list: files, pipes, sockets, devices
    Link,  // a symbolic link: never followed, its target never changed
};

// The access list of one object as read from it: the four steps of a change.
class AccessList {
public:
    virtual ~AccessList() = default;

    // Deletes every entry of `account`, whatever it grants or denies, and
    // whether or not it reaches what is made inside a folder.
    virtual void removeEntriesOf(AccountId account) = 0;
    // Puts `entry` ahead of every entry in the list.
    virtual void insertFirst(const AccessEntry& entry) = 0;
    // Writes the list back to the object it was read from. The empty text on
    // success, else the reason (the system's message).
    virtual QString writeBack() = 0;
};

// An object held open for its access list. It is the object that was named
// when it was opened, whatever is renamed or replaced meanwhile: a link put
// in its place later cannot turn a change to another object.
class AccessObject {
public:
    virtual ~AccessObject() = default;

    virtual ObjectKind kind() const = 0;
    virtual AccountId owner() const = 0;

    // The object's list; nullptr with `error` set when it cannot be read.
    virtual std::unique_ptr<AccessList> readList(QString& error) = 0;

    // Folders only. The name of the next entry in the folder's own order,
    // every name but "." and ".." (hidden ones too). False at the end, and
    // with `error` set when the folder cannot be read further.
    virtual bool nextChild(std::string& name, QString& error) = 0;
    // Folders only. Opens the entry `name` of this folder; a link comes back
    // as a Link, never as what it points to. nullptr with `error` set when it
    // cannot be opened (gone, no rights).
    virtual std::unique_ptr<AccessObject> openChild(const std::string& name, QString& error) = 0;
};

// Where the objects come from: the file system, or a fake in the tests.
// Implementations may be used from any one thread at a time per object.
class AccessObjects {
public:
    virtual ~AccessObjects() = default;

    // Opens the object at the absolute `path`. A symbolic link on the way
    // (or at its end) is followed only when it belongs to root, which alone
    // makes such links; a link of any other account is refused, so no
    // account can point the change somewhere else. `resolved` receives the
    // path of the object opened, links resolved. nullptr with `error` set on
    // failure.
    virtual std::unique_ptr<AccessObject> open(const QString& path, QString& resolved, QString& error) = 0;
};

}  // namespace keldrin::config

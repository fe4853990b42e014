#pragma once

#include "config/protection/AccessObjects.h"

#include <mutex>
#include <vector>

#include <sys/types.h>

namespace keldrin::config {

// The file system's objects with their POSIX ACLs (libacl).
//
// An account's entry is a named-user entry: deny grants nothing; allow grants
// what the object's other entries give the account (its owner's entry when it
// owns the object, else the entries of its groups within the mask, else the
// others' entry), so opening an object never gives an account more than it
// had without an entry of its own. An inheritable entry also goes into a
// folder's default ACL (made from the folder's own owner, group and other
// entries when it has none), which is how it reaches what is made in the
// folder later. The mask is recomputed after each change. The entry's order
// and its "below the chosen folder" mark have no counterpart in POSIX ACLs:
// a named-user entry is checked before any group or other entry wherever it
// stands.
//
// Every object is opened relative to its folder's descriptor without
// following a link (O_NOFOLLOW, O_PATH for what is neither file nor folder,
// so a device or pipe is never opened for reading), and its lists are read
// and written through that descriptor: an object renamed or replaced by a
// link during the walk is never confused with another.
//
// Objects may be used on any one thread at a time each; the backend outlives
// the objects it opened.
class PosixAccessObjects final : public AccessObjects {
public:
    std::unique_ptr<AccessObject> open(const QString& path, QString& resolved, QString& error) override;

    // The groups of `account` (its passwd entry's group and the groups that
    // list its name); none for a user id no account has. Remembered for the
    // last account asked.
    std::vector<gid_t> groupsOf(AccountId account);

private:
    std::mutex groupsMutex_;
    bool groupsKnown_ = false;
    AccountId groupsAccount_ = 0;
    std::vector<gid_t> groups_;
};

}  // namespace keldrin::config

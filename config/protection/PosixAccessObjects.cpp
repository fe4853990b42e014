/*
 * Implements the POSIX ACL backend. `open` resolves a path one component at a time from the root
 * through O_PATH descriptors, following only links that root owns, and turns the last component
 * into a PosixObject. A PosixObject walks its folder with nextChild and openChild, opening each
 * child relative to the parent's descriptor, and readList gives a PosixList holding the object's
 * in-memory access and default ACLs. The list's removeEntriesOf and insertFirst change those ACLs
 * in memory, and writeBack stores them through the descriptor, or reports the first in-memory
 * failure instead. Rights for an allow entry come from the object's other entries and the
 * account's groups, which the backend caches for the last account asked.
 */
#include "config/protection/PosixAccessObjects.h"

#include <QStringList>

#include <acl/libacl.h>
#include <sys/acl.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {

namespace {

// open fails with ELOOP once more than this many links have been followed on one path, counting
// links met inside link targets too.
constexpr int kMostLinksFollowed = 40;

// Owns a descriptor: closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps rather than closes: the descriptor held before goes to `other` and is closed when
    // `other` is destroyed.
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing; used when the folder stream has taken the descriptor
    // over.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

QString systemError(int code)
{
    return qt_error_string(code);
}

// The path through which the lists of a descriptor's object are reached by
// name (the default ACL has no call on descriptors; O_PATH descriptors have
// none at all). It names the very object the descriptor holds.
struct DescriptorPath {
    // The prefix, any int and the terminator fit in the 32 bytes.
    explicit DescriptorPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
    char text[32];
};

// Permission bits of an entry: 4 read, 2 write, 1 execute.
unsigned rightsOf(acl_entry_t entry)
{
    // An entry whose permission set cannot be read counts as granting nothing; read and execute
    // give 4 | 1 = 5.
    acl_permset_t permissions = nullptr;
    if (acl_get_permset(entry, &permissions) != 0)
        return 0;
    return (acl_get_perm(permissions, ACL_READ) == 1 ? 4u : 0u) | (acl_get_perm(permissions, ACL_WRITE) == 1 ? 2u : 0u)
        | (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 1u : 0u);
}

// Clears the entry's permission set, then adds read, write and execute per the bits of `rights`
// (rightsOf's encoding); false at the first call that fails.
bool setRights(acl_entry_t entry, unsigned rights)
{
    acl_permset_t permissions = nullptr;
    if (acl_get_permset(entry, &permissions) != 0 || acl_clear_perms(permissions) != 0)
        return false;
    if (((rights & 4u) != 0 && acl_add_perm(permissions, ACL_READ) != 0)
        || ((rights & 2u) != 0 && acl_add_perm(permissions, ACL_WRITE) != 0)
        || ((rights & 1u) != 0 && acl_add_perm(permissions, ACL_EXECUTE) != 0))
        return false;
    return acl_set_permset(entry, permissions) == 0;
}

// Calls `visit` with each entry and its tag, in the ACL's order; an entry whose tag cannot be read
// is skipped. removeUser deletes only after a walk has ended.
template <typename Visit>
void forEachEntry(acl_t acl, Visit visit)
{
    acl_entry_t entry = nullptr;
    for (int found = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry); found == 1;
         found = acl_get_entry(acl, ACL_NEXT_ENTRY, &entry)) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) == 0)
            visit(entry, tag);
    }
}

template <typename Id>
bool qualifierIs(acl_entry_t entry, Id id)
{
    // acl_get_qualifier hands back an allocated copy, so it is freed after the comparison; an
    // entry without a qualifier (owner, owning group, mask, other) never matches.
    void* qualifier = acl_get_qualifier(entry);
    if (qualifier == nullptr)
        return false;
    const bool same = *static_cast<Id*>(qualifier) == id;
    acl_free(qualifier);
    return same;
}

// Deletes the named-user entries of `account`; whether there was one.
bool removeUser(acl_t acl, AccountId account)
{
    bool removed = false;
    // Each pass finds the first entry of the account, deletes it and scans again from the start,
    // so duplicates go too; a failed delete ends the loop, returning whether an earlier pass
    // removed one.
    for (;;) {
        acl_entry_t match = nullptr;
        forEachEntry(acl, [&](acl_entry_t entry, acl_tag_t tag) {
            if (match == nullptr && tag == ACL_USER && qualifierIs(entry, account))
                match = entry;
        });
        if (match == nullptr || acl_delete_entry(acl, match) != 0)
            return removed;
        removed = true;
    }
}

// What `acl` gives `account` when it has no entry of its own there, for an
// object owned by `owner` and `group`.
unsigned rightsWithoutOwnEntry(acl_t acl, AccountId account, const std::vector<gid_t>& groups, uid_t owner,
                               gid_t group)
{
    unsigned ownerRights = 0;
    unsigned groupRights = 0;
    // With no mask entry the mask stays 7 and limits nothing.
    unsigned mask = 7;
    unsigned otherRights = 0;
    // Set by the owning group's entry or a named group's entry for any group of the account;
    // named-user entries of other accounts are ignored.
    bool inAGroup = false;
    const auto member = [&](gid_t id) {
        for (gid_t own : groups)
            if (own == id)
                return true;
        return false;
    };
    forEachEntry(acl, [&](acl_entry_t entry, acl_tag_t tag) {
        switch (tag) {
        case ACL_USER_OBJ:
            ownerRights = rightsOf(entry);
            break;
        case ACL_GROUP_OBJ:
            // The owning group's entry counts only when the account is a member of that group.
            if (member(group)) {
                inAGroup = true;
                groupRights |= rightsOf(entry);
            }
            break;
        case ACL_GROUP: {
            void* qualifier = acl_get_qualifier(entry);
            if (qualifier != nullptr && member(*static_cast<gid_t*>(qualifier))) {
                inAGroup = true;
                groupRights |= rightsOf(entry);
            }
            acl_free(qualifier);
            break;
        }
        case ACL_MASK:
            mask = rightsOf(entry);
            break;
        case ACL_OTHER:
            otherRights = rightsOf(entry);
            break;
        default:
            break;
        }
    });
    // The owner's entry wins even when a group entry would give more. Example: owner r-- (4), a
    // group of the account rwx (7), mask r-x (5): the owner gets 4, a non-owner in that group gets
    // 7 & 5 = 5, and an account in no listed group gets the other entry.
    if (account == owner)
        return ownerRights;
    return inAGroup ? (groupRights & mask) : otherRights;
}

// Copies the owner, group and other entries of `from` into the empty `to`:
// the start of a folder's default ACL.
bool copyBaseEntries(acl_t from, acl_t* to)
{
    // `copied` short-circuits, so after the first failure no further entry is created and the
    // result is false.
    bool copied = true;
    forEachEntry(from, [&](acl_entry_t entry, acl_tag_t tag) {
        if (tag != ACL_USER_OBJ && tag != ACL_GROUP_OBJ && tag != ACL_OTHER)
            return;
        acl_entry_t copy = nullptr;
        copied = copied && acl_create_entry(to, &copy) == 0 && acl_copy_entry(copy, entry) == 0;
    });
    return copied;
}

// Appends a named-user entry for `account` with `rights`, then recomputes the mask so it covers
// the new entry; false at the first failing call, with errno left for the caller to record.
bool addUser(acl_t* acl, AccountId account, unsigned rights)
{
    acl_entry_t entry = nullptr;
    return acl_create_entry(acl, &entry) == 0 && acl_set_tag_type(entry, ACL_USER) == 0
        && acl_set_qualifier(entry, &account) == 0 && setRights(entry, rights) && acl_calc_mask(acl) == 0;
}

class PosixObject;

// The object's access ACL and, for a folder, its default ACL.
class PosixList final : public AccessList {
public:
    // Takes ownership of both ACLs, which are freed with the list; `defaults` is null for anything
    // but a folder.
    PosixList(PosixObject& object, acl_t access, acl_t defaults) : object_(object), access_(access), defaults_(defaults)
    {
    }
    ~PosixList() override
    {
        acl_free(access_);
        if (defaults_ != nullptr)
            acl_free(defaults_);
    }
    PosixList(const PosixList&) = delete;
    PosixList& operator=(const PosixList&) = delete;

    // The mask is recomputed only in an ACL that lost an entry, and the default ACL is marked for
    // writing only then, so a folder with no entry of the account keeps its default ACL as it was.
    void removeEntriesOf(AccountId account) override
    {
        if (removeUser(access_, account))
            acl_calc_mask(&access_);
        if (defaults_ != nullptr && removeUser(defaults_, account)) {
            acl_calc_mask(&defaults_);
            defaultsChanged_ = true;
        }
    }

    void insertFirst(const AccessEntry& entry) override;
    QString writeBack() override;

private:
    PosixObject& object_;
    acl_t access_;
    acl_t defaults_;
    // Whether writeBack must store the default ACL as well as the access ACL.
    bool defaultsChanged_ = false;
    // When set, writeBack returns this error and writes nothing.
    int error_ = 0;  // of a change that could not be made in memory
};

// A file, folder, other node or link met during the walk; a folder's descriptor becomes its
// readdir stream on the first nextChild.
class PosixObject final : public AccessObject {
public:
    // `fd` is opened for reading (a file or folder) or with O_PATH (`pathOnly`).
    PosixObject(PosixAccessObjects& backend, Descriptor fd, bool pathOnly, const struct stat& status)
        : backend_(backend), fd_(std::move(fd)), pathOnly_(pathOnly), status_(status)
    {
    }
    // A link met inside a folder: nothing of it is needed.
    explicit PosixObject(PosixAccessObjects& backend) : backend_(backend), link_(true) {}
    // Closing the stream closes the descriptor it was made from; without the release, Descriptor
    // would close the same number a second time.
    ~PosixObject() override
    {
        if (folder_ != nullptr) {
            ::closedir(folder_);
            fd_.release();  // closed with the folder stream
        }
    }
    PosixObject(const PosixObject&) = delete;
    PosixObject& operator=(const PosixObject&) = delete;

    // A device, pipe or socket counts as a file here; only the link flag or the folder bit of the
    // status say otherwise.
    ObjectKind kind() const override
    {
        if (link_)
            return ObjectKind::Link;
        return S_ISDIR(status_.st_mode) ? ObjectKind::Folder : ObjectKind::File;
    }
    AccountId owner() const override { return status_.st_uid; }

    // The access ACL is read through the descriptor or, for O_PATH, through its /proc name. A
    // folder with no default entries yields an empty default ACL, which insertFirst seeds. A
    // folder whose default ACL cannot be read yields no list, and its access ACL is freed before
    // returning.
    std::unique_ptr<AccessList> readList(QString& error) override
    {
        const DescriptorPath byName(fd_.get());
        acl_t access = pathOnly_ ? acl_get_file(byName.text, ACL_TYPE_ACCESS) : acl_get_fd(fd_.get());
        if (access == nullptr) {
            error = systemError(errno);
            return nullptr;
        }
        acl_t defaults = nullptr;
        if (kind() == ObjectKind::Folder) {
            defaults = acl_get_file(byName.text, ACL_TYPE_DEFAULT);
            if (defaults == nullptr) {
                error = systemError(errno);
                acl_free(access);
                return nullptr;
            }
        }
        return std::make_unique<PosixList>(*this, access, defaults);
    }

    bool nextChild(std::string& name, QString& error) override
    {
        // The stream is made on the first call and kept, so successive calls continue through the
        // folder in its order.
        if (folder_ == nullptr) {
            folder_ = ::fdopendir(fd_.get());
            if (folder_ == nullptr) {
                error = systemError(errno);
                return false;
            }
        }
        for (;;) {
            // readdir returns null both at the end and on failure; only errno, cleared just
            // before, tells them apart, and the end leaves `error` untouched.
            errno = 0;
            const struct dirent* entry = ::readdir(folder_);
            if (entry == nullptr) {
                if (errno != 0)
                    error = systemError(errno);
                return false;
            }
            const char* text = entry->d_name;
            // Skips exactly "." and ".."; names such as ".x" or "..x" are returned.
            if (text[0] == '.' && (text[1] == '\0' || (text[1] == '.' && text[2] == '\0')))
                continue;
            name.assign(text);
            // openChild reads this type for the name just returned, so it must be called before
            // the next nextChild.
            typeHint_ = entry->d_type;
            return true;
        }
    }

    std::unique_ptr<AccessObject> openChild(const std::string& name, QString& error) override;

    PosixAccessObjects& backend() { return backend_; }
    int fd() const { return fd_.get(); }
    bool pathOnly() const { return pathOnly_; }
    const struct stat& status() const { return status_; }

private:
    PosixAccessObjects& backend_;
    Descriptor fd_;
    bool pathOnly_ = false;
    bool link_ = false;
    struct stat status_ {};
    DIR* folder_ = nullptr;
    unsigned char typeHint_ = DT_UNKNOWN;  // of the last name nextChild gave
};

// Deny sets no rights. Allow takes rightsWithoutOwnEntry from the same ACL the entry goes into, so
// inherited rights follow the folder's default entries. Example: for a file owned by another
// account, where the owning group has r-x, the mask is r-x and the account is in that group, the
// new entry gets 5.
void PosixList::insertFirst(const AccessEntry& entry)
{
    const struct stat& status = object_.status();
    std::vector<gid_t> groups;
    // The account's groups are looked up only for allow, since deny never uses them.
    if (entry.kind == AccessKind::Allow)
        groups = object_.backend().groupsOf(entry.account);
    const auto rightsIn = [&](acl_t acl) {
        return entry.kind == AccessKind::Deny
            ? 0u
            : rightsWithoutOwnEntry(acl, entry.account, groups, status.st_uid, status.st_gid);
    };
    if (!addUser(&access_, entry.account, rightsIn(access_))) {
        error_ = errno;
        return;
    }
    // A file, or an entry not meant to reach new objects, changes only the access ACL.
    if (!entry.inheritable || defaults_ == nullptr)
        return;
    // An empty default ACL first gets the folder's owner, owning-group and other entries, which a
    // default ACL holding a named-user entry needs; the entry just added to the access ACL is not
    // among those copied.
    if (acl_entries(defaults_) == 0 && !copyBaseEntries(access_, &defaults_)) {
        error_ = errno;
        return;
    }
    // In a freshly seeded default ACL there is no mask yet, so the rights come from the copied
    // owner, group or other entries unlimited.
    if (!addUser(&defaults_, entry.account, rightsIn(defaults_))) {
        error_ = errno;
        return;
    }
    defaultsChanged_ = true;
}

// Nothing is stored when a change failed in memory. The access ACL is written before the default
// ACL, so a failure on the default ACL leaves the new access ACL in place.
QString PosixList::writeBack()
{
    if (error_ != 0)
        return systemError(error_);
    const DescriptorPath byName(object_.fd());
    const int written = object_.pathOnly() ? acl_set_file(byName.text, ACL_TYPE_ACCESS, access_)
                                           : acl_set_fd(object_.fd(), access_);
    if (written != 0)
        return systemError(errno);
    // Written only when removeEntriesOf or insertFirst changed it.
    if (defaultsChanged_ && acl_set_file(byName.text, ACL_TYPE_DEFAULT, defaults_) != 0)
        return systemError(errno);
    return QString();
}

// Makes the object of an O_PATH descriptor that is neither a link nor
// anything but what `status` says: a folder or file opened anew for reading
// through the descriptor itself (no name is looked up again), anything else
// kept as it is.
std::unique_ptr<PosixObject> objectOfPathDescriptor(PosixAccessObjects& backend, Descriptor fd,
                                                    const struct stat& status, QString& error)
{
    // "." opened relative to a folder's O_PATH descriptor names that same folder. A regular file
    // is reopened through its /proc name, which refers to the open object. O_NONBLOCK and O_NOCTTY
    // keep the open from waiting or from taking a terminal.
    int reopened = -1;
    if (S_ISDIR(status.st_mode))
        reopened = ::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    else if (S_ISREG(status.st_mode))
        reopened = ::open(DescriptorPath(fd.get()).text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    else
        return std::make_unique<PosixObject>(backend, std::move(fd), true, status);
    if (reopened < 0) {
        error = systemError(errno);
        return nullptr;
    }
    // When reopened, the O_PATH descriptor is closed as `fd` leaves scope, and the object works
    // through the new one.
    return std::make_unique<PosixObject>(backend, Descriptor(reopened), false, status);
}

std::unique_ptr<AccessObject> PosixObject::openChild(const std::string& name, QString& error)
{
    // Folders and files are opened for reading at once, as their entry's
    // type says; the object's own status decides what it is. Anything else,
    // and an entry that changed its type since it was read, goes by O_PATH.
    const unsigned char type = typeHint_;
    // A link named by the folder entry becomes a link object at once, with no descriptor.
    if (type == DT_LNK)
        return std::make_unique<PosixObject>(backend_);
    const int flags = type == DT_DIR ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC
        : type == DT_REG             ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                                     : O_PATH | O_NOFOLLOW | O_CLOEXEC;
    Descriptor child(::openat(fd_.get(), name.c_str(), flags));
    bool pathOnly = (flags & O_PATH) != 0;
    // A read open that failed for some reason other than the name being gone or now a link, such
    // as lacking read permission or a folder that became a file, is retried with O_PATH so the
    // object's lists can still be reached.
    if (!child.valid() && !pathOnly && errno != ENOENT && errno != ELOOP) {
        child.reset(::openat(fd_.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        pathOnly = true;
    }
    if (!child.valid()) {
        if (errno == ELOOP)  // a link now
            return std::make_unique<PosixObject>(backend_);
        // A name removed since it was listed gives null and leaves `error` untouched.
        if (errno != ENOENT)
            error = systemError(errno);
        return nullptr;
    }
    struct stat status {};
    if (::fstat(child.get(), &status) != 0) {
        error = systemError(errno);
        return nullptr;
    }
    // O_PATH with O_NOFOLLOW opens a link itself, so fstat still finds a link that replaced the
    // entry after readdir; a type-unknown entry also ends up here.
    if (S_ISLNK(status.st_mode))
        return std::make_unique<PosixObject>(backend_);
    // An O_PATH descriptor of a folder or regular file is reopened for reading; any other node
    // keeps O_PATH.
    if (pathOnly)
        return objectOfPathDescriptor(backend_, std::move(child), status, error);
    return std::make_unique<PosixObject>(backend_, std::move(child), false, status);
}

// Splits `path` at every "/" and puts its non-empty names, in order, in front of `pending`.
// Example: "/x//y/" ahead of ["c"] gives ["x", "y", "c"]. An empty or all-slash path adds nothing.
void splitInto(std::deque<std::string>& pending, const std::string& path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        // When no "/" is left, find's npos is cut to the size, the last name is taken, and start
        // then passes the size, which ends the loop.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.emplace_back(path, start, end - start);
        start = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// Joins names into an absolute path: ["a", "b"] gives "/a/b", and no names give "/".
std::string joined(const std::vector<std::string>& parts)
{
    std::string path;
    for (const std::string& part : parts)
        path += '/' + part;
    return path.empty() ? std::string("/") : path;
}

}  // namespace

// Under the mutex, the remembered list is reused when the same account asks again, including an
// empty one. An account with no passwd entry, or whose lookup fails for any reason, gets no
// groups.
std::vector<gid_t> PosixAccessObjects::groupsOf(AccountId account)
{
    std::lock_guard lock(groupsMutex_);
    if (groupsKnown_ && groupsAccount_ == account)
        return groups_;
    groups_.clear();
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        int count = 64;
        groups_.resize(count);
        // getgrouplist returns -1 when 64 places are too few and writes the count needed into
        // `count`; the list is grown to that size and read again.
        if (::getgrouplist(found->pw_name, found->pw_gid, groups_.data(), &count) < 0) {
            groups_.resize(count);
            ::getgrouplist(found->pw_name, found->pw_gid, groups_.data(), &count);
        }
        // Cut to the count actually filled.
        groups_.resize(count);
    }
    groupsKnown_ = true;
    groupsAccount_ = account;
    // Returns a copy of the remembered list.
    return groups_;
}

std::unique_ptr<AccessObject> PosixAccessObjects::open(const QString& path, QString& resolved, QString& error)
{
    // Component by component from the root, each opened with O_PATH without
    // following it; a link is read and its target taken in its place, and
    // only when root owns it.
    std::deque<std::string> pending;
    // The names of `path` become a queue; a followed link's target names go in front of what is
    // left, so they are resolved before the rest.
    splitInto(pending, path.toStdString());
    // `parts` is the resolved path so far, used for `resolved` and error texts; `current` holds
    // its last component.
    std::vector<std::string> parts;
    Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!current.valid() || ::fstat(current.get(), &status) != 0) {
        error = systemError(errno);
        return nullptr;
    }
    // The reason alone for the path's last name; with the path of the
    // component for one on the way.
    const auto failAt = [&](const std::string& name, const QString& reason) {
        // Example: for "/a/b/c" with no "b", the error is "/a/b: " followed by the reason; with no
        // "c", it is the reason alone.
        std::vector<std::string> at = parts;
        at.push_back(name);
        error = pending.empty() ? reason : QStringLiteral("%1: %2").arg(QString::fromStdString(joined(at)), reason);
        return nullptr;
    };
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        // "." stays in the current folder and adds nothing to the resolved path.
        if (name == ".")
            continue;
        // O_PATH with O_NOFOLLOW gives the link itself, so a link is seen here and read, not
        // followed by the kernel.
        Descriptor next(::openat(current.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat nextStatus {};
        if (!next.valid() || ::fstat(next.get(), &nextStatus) != 0)
            return failAt(name, systemError(errno));
        if (S_ISLNK(nextStatus.st_mode)) {
            if (nextStatus.st_uid != 0)
                return failAt(name, QStringLiteral("a symbolic link of an account other than root, which is not "
                                                   "followed; give the path it points to"));
            if (++linksFollowed > kMostLinksFollowed)
                return failAt(name, systemError(ELOOP));
            char target[4096];
            // readlinkat with an empty name reads the link that the O_PATH descriptor holds,
            // without looking a name up again.
            const ssize_t length = ::readlinkat(next.get(), "", target, sizeof target);
            // A target that fills the whole buffer may have been cut off, so it is refused as too
            // long.
            if (length < 0 || length == static_cast<ssize_t>(sizeof target))
                return failAt(name, systemError(length < 0 ? errno : ENAMETOOLONG));
            const std::string text(target, static_cast<std::size_t>(length));
            splitInto(pending, text);
            // An absolute target restarts at the root with an empty resolved path; a relative one
            // resolves from `current`, the folder holding the link, since `current` was never
            // moved onto the link.
            if (text.starts_with('/')) {
                current.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                parts.clear();
            }
            continue;
        }
        // ".." is opened relative to `current`, so it reaches the real parent while the resolved
        // path drops its last name; at the root, both stay at the root.
        if (name == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else {
            // Every name but the last must be a folder; the last may be a file or any other node.
            if (!pending.empty() && !S_ISDIR(nextStatus.st_mode))
                return failAt(name, systemError(ENOTDIR));
            parts.push_back(name);
        }
        current = std::move(next);
        status = nextStatus;
    }
    resolved = QString::fromStdString(joined(parts));
    // The last component, already resolved through any links, becomes the object, reopened for
    // reading when it is a folder or regular file.
    return objectOfPathDescriptor(*this, std::move(current), status, error);
}

}  // namespace keldrin::config

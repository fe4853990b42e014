#pragma once

#include "config/protection/AccessObjects.h"
#include "platform/ProgramFolder.h"

#include <QList>
#include <QString>

#include <atomic>
#include <optional>

namespace keldrin::config {

// One object whose list could not be changed, or a path that was refused.
struct AccessFailure {
    QString path;
    QString reason;

    bool operator==(const AccessFailure&) const = default;
};

// What closing or opening paths did.
struct AccessReport {
    qint64 changed = 0;  // objects whose list was written
    qint64 ownedByAccount = 0;  // of these, objects the account owns: no entry binds an owner
    qint64 linksLeft = 0;  // symbolic links met inside folders, left as they are
    // One per path whose work stopped (a walk stops at its first failure), in
    // the order met; refused paths too.
    QList<AccessFailure> failures;

    bool succeeded() const { return failures.isEmpty(); }
    void add(const AccessReport& other);
};

// The account's identifier: the user id of its passwd entry; none when no
// account has that name.
std::optional<AccountId> GetAccountSid(const QString& account);

// A path as the protection takes it: "/a/b/" is "/a/b" (every trailing "/"
// but the root's dropped). Nothing else changes: blanks belong to names here.
QString normalizedProtectionPath(const QString& path);

// Closes folders and files to an account and opens them again, by writing
// one entry for the account into the access list of every object.
//
// Order of work for a path:
//  - a file: its list gets the entry;
//  - a folder: the folder first, then its entries in the folder's order,
//    each sub-folder walked the same way before the next entry (depth first),
//    and once the whole tree is done, the folder once more with an entry of
//    its own (not marked as reached through a chosen folder), written last.
// Each object's list loses every entry of the account first, then gets the
// new entry ahead of all others; folders' entries also reach what is made in
// them later. The first object that fails stops the walk: what was done
// stays, the rest is not visited, and the folder's last entry is not written.
// Links inside a folder are left alone (neither entered nor changed); every
// name but "." and ".." is visited, hidden ones too.
//
// Thread: any one thread at a time; the walk blocks it.
class PathProtection {
public:
    // `programFolder` holds the installed programs, which every account's
    // enforcer needs.
    PathProtection(AccessObjects& objects, const ProgramFolder& programFolder);

    // Why `path` is left alone, or the empty text when it may be changed:
    // no path, a relative path, the root folder, the program folder, a folder
    // that holds it, or anything inside it (links resolved as `open` does).
    // A path that cannot be opened is not refused here; changing it fails.
    QString refusal(const QString& path);

    // Closes `path` to `account` (deny entries). `progress`, when given, counts
    // the objects written as the walk goes (read from any thread).
    AccessReport protectPath(const QString& path, AccountId account, std::atomic<qint64>* progress = nullptr);
    // Opens `path` to `account` again: its entries are replaced by allow
    // entries, which give it what the object's other entries give it.
    AccessReport unprotectPath(const QString& path, AccountId account, std::atomic<qint64>* progress = nullptr);

private:
    AccessReport change(const QString& path, AccountId account, AccessKind kind, std::atomic<qint64>* progress);
    QString refusalOfResolved(const QString& resolved) const;

    AccessObjects& objects_;
    QString programFolder_;
};

}  // namespace keldrin::config

/*
 * Changes one account's entry in the access lists of a path and, for a folder, of everything below
 * it. change() normalizes the path, opens it through AccessObjects, and refuses the root folder
 * and anything overlapping the program folder. A TreeWalk then writes each object: the account's
 * old entries are removed and one new Deny or Allow entry is put first. Counts, skipped links and
 * failures go into an AccessReport, while an optional atomic counter lets another thread follow
 * progress.
 */
#include "config/protection/PathProtection.h"

#include <QDir>
#include <QFileInfo>

#include <pwd.h>

#include <string>
#include <vector>

namespace keldrin::config {

void AccessReport::add(const AccessReport& other)
{
    changed += other.changed;
    ownedByAccount += other.ownedByAccount;
    linksLeft += other.linksLeft;
    failures += other.failures;
}

std::optional<AccountId> GetAccountSid(const QString& account)
{
    if (account.isEmpty())
        return std::nullopt;
    const QByteArray name = account.toLocal8Bit();
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The buffer holds the passwd strings. Any lookup error, including one from a buffer that is
    // too small, gives nullopt, and so does an unknown name.
    std::vector<char> buffer(16384);
    if (::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return found->pw_uid;
}

QString normalizedProtectionPath(const QString& path)
{
    QString normalized = path;
    // Only trailing slashes are removed, and the root keeps its one slash: "/home/a//" gives
    // "/home/a" and "///" gives "/".
    while (normalized.size() > 1 && normalized.endsWith(QLatin1Char('/')))
        normalized.chop(1);
    return normalized;
}

namespace {

// One walk: the objects of one path, written for one account, counted into a
// report. `path_` is the path of the object in hand, for the failure's text.
class TreeWalk {
public:
    TreeWalk(AccountId account, AccessKind kind, AccessReport& report, std::atomic<qint64>* progress,
             const QString& path)
        : account_(account), kind_(kind), report_(report), progress_(progress), path_(path.toStdString())
    {
    }

    // The object's list: the account's entries removed, the new one first.
    // `below`: the object lies below the chosen folder. Counted.
    bool setObjectAccess(AccessObject& object, bool below)
    {
        // An object is counted only after a successful write; ownedByAccount counts the changed
        // objects the account itself owns.
        if (!writeEntry(object, below))
            return false;
        ++report_.changed;
        if (object.owner() == account_)
            ++report_.ownedByAccount;
        if (progress_ != nullptr)
            progress_->fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // The folder, then every entry of it, depth first; stops at the first failure.
    bool setTreeAccess(AccessObject& folder)
    {
        bool written = setObjectAccess(folder, true);
        // path_ grows by "/name" for each child and is cut back to this length, so it always names
        // the object in hand without a new string per level.
        const std::size_t length = path_.size();
        std::string name;
        QString error;
        while (written && folder.nextChild(name, error)) {
            path_.resize(length);
            path_ += '/';
            path_ += name;
            std::unique_ptr<AccessObject> child = folder.openChild(name, error);
            if (child == nullptr) {
                if (!error.isEmpty())  // an empty error: the entry is gone, nothing to close
                    written = fail(error);
            } else if (child->kind() == ObjectKind::Link) {
                ++report_.linksLeft;
            } else if (child->kind() == ObjectKind::Folder) {
                written = setTreeAccess(*child);
            } else {
                written = setObjectAccess(*child, true);
            }
        }
        // path_ is cut back before the check below, so a failure to read further is reported
        // against the folder and not its last child.
        path_.resize(length);
        if (written && !error.isEmpty())
            written = fail(error);
        return written;
    }

    // The list written without counting the object again (the chosen folder's
    // own entry at the end).
    bool writeEntry(AccessObject& object, bool below)
    {
        QString error;
        std::unique_ptr<AccessList> list = object.readList(error);
        if (list == nullptr)
            return fail(error);
        list->removeEntriesOf(account_);
        // Only a folder's entry is marked inheritable, so it also reaches what is made inside the
        // folder later.
        list->insertFirst(AccessEntry{account_, kind_, object.kind() == ObjectKind::Folder, below});
        error = list->writeBack();
        // Returns true on success; otherwise fail() records the reason and returns false.
        return error.isEmpty() || fail(error);
    }

private:
    bool fail(const QString& reason)
    {
        // The failure names the object that was in hand when the step failed.
        report_.failures.append(AccessFailure{QString::fromStdString(path_), reason});
        return false;
    }

    AccountId account_;
    AccessKind kind_;
    AccessReport& report_;
    std::atomic<qint64>* progress_;
    std::string path_;
};

// Whether `path` is `folder` or lies inside it (both clean and absolute).
bool isAtOrBelow(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    // The separator keeps sibling names apart: with folder "/a/b", "/a/b/c" lies below it but
    // "/a/bc" does not.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

QString resolvedFolder(const QString& folder)
{
    // canonicalFilePath() is empty for a path that does not exist, and the cleaned path is used
    // then.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

}  // namespace

PathProtection::PathProtection(AccessObjects& objects, const ProgramFolder& programFolder)
    : objects_(objects), programFolder_(resolvedFolder(programFolder.path()))
{
}

QString PathProtection::refusalOfResolved(const QString& resolved) const
{
    if (resolved == QLatin1String("/"))
        return QStringLiteral("The root folder \"/\" is left as it is: closed to an account, it would stop the "
                              "account's log-in.");
    if (resolved == programFolder_)
        return QStringLiteral("%1 is the program folder, which every account's enforcer needs: it is left as it is.")
            .arg(resolved);
    // With program folder "/opt/kd", "/opt" is refused here and "/opt/kd/bin" by the next check.
    if (isAtOrBelow(programFolder_, resolved))
        return QStringLiteral("%1 holds the program folder %2, which every account's enforcer needs: it is left "
                              "as it is.")
            .arg(resolved, programFolder_);
    if (isAtOrBelow(resolved, programFolder_))
        return QStringLiteral("%1 is in the program folder %2, which every account's enforcer needs: it is left "
                              "as it is.")
            .arg(resolved, programFolder_);
    return QString();
}

QString PathProtection::refusal(const QString& given)
{
    const QString path = normalizedProtectionPath(given);
    if (path.isEmpty())
        return QStringLiteral("No folder or file was given.");
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("%1 is not a full path (it must begin with \"/\").").arg(path);
    QString resolved;
    QString error;
    // A path that cannot be opened gets no refusal here; change() reports the open error itself.
    if (objects_.open(path, resolved, error) == nullptr)
        return QString();
    return refusalOfResolved(resolved);
}

AccessReport PathProtection::protectPath(const QString& path, AccountId account, std::atomic<qint64>* progress)
{
    return change(path, account, AccessKind::Deny, progress);
}

AccessReport PathProtection::unprotectPath(const QString& path, AccountId account, std::atomic<qint64>* progress)
{
    return change(path, account, AccessKind::Allow, progress);
}

AccessReport PathProtection::change(const QString& given, AccountId account, AccessKind kind,
                                    std::atomic<qint64>* progress)
{
    AccessReport report;
    const QString path = normalizedProtectionPath(given);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/'))) {
        // For an empty or relative path, refusal() supplies the text without opening anything.
        report.failures.append(AccessFailure{path, refusal(path)});
        return report;
    }
    QString resolved;
    QString error;
    const std::unique_ptr<AccessObject> object = objects_.open(path, resolved, error);
    if (object == nullptr) {
        report.failures.append(AccessFailure{path, error});
        return report;
    }
    // The check uses the resolved path, so a root-owned link to the program folder is refused like
    // the folder itself.
    if (const QString refused = refusalOfResolved(resolved); !refused.isEmpty()) {
        report.failures.append(AccessFailure{path, refused});
        return report;
    }
    TreeWalk walk(account, kind, report, progress, path);
    if (object->kind() == ObjectKind::Folder) {
        // The walk marks every entry as below the chosen folder, the chosen folder included. Only
        // when the whole walk succeeds is the chosen folder's own entry rewritten unmarked, and it
        // is not counted again.
        if (walk.setTreeAccess(*object))
            walk.writeEntry(*object, false);
    } else {
        // A single object is written once, unmarked.
        walk.setObjectAccess(*object, false);
    }
    return report;
}

}  // namespace keldrin::config

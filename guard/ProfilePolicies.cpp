/*
 * Reads the per-account policies from the profile database that a registry hive names, and keeps
 * the last good set in force when anything goes wrong. refresh trusts the hive and profile only
 * when each is a regular file owned by root or the running user and not writable by group or
 * others. It rereads the profile only when either file's identity or the profile path has changed,
 * or when a failed read is at least kRetryMs old. Each failure is reported once per distinct
 * message, prefixed by whether policies are already in force.
 */
#include "guard/ProfilePolicies.h"

#include "guard/GuardDiagnostics.h"
#include "platform/Clock.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/SettingsKey.h"
#include "shared/PolicyList.h"
#include "shared/ProfileStatements.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::guard {

namespace {

const QString kSource = QStringLiteral("profile");
const QString kSelectAllUsers = QStringLiteral("select * from users");

// The identity of the file at `path` (all zero when it is missing), following no link.
FileIdentity identityOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return FileIdentity::of(status);
}

// Empty when the file at `path` may decide what root enforces; else why not.
QString distrustOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("%1 is missing").arg(path);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("%1 is no regular file").arg(path);
    // Root or the user the guard runs as may own the file; for a guard running as root both are 0.
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to user %2, not to root").arg(path).arg(status.st_uid);
    // Writable by group or others is refused even when root owns the file.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 is writable by others").arg(path);
    return {};
}

}  // namespace

ProfilePolicies::ProfilePolicies(const ProgramFolder& folder, const Clock& clock, GuardDiagnostics& diagnostics)
    : folder_(folder),
      registry_(folder.registryFolder(), QStringLiteral("root")),
      clock_(clock),
      diagnostics_(diagnostics)
{}

QString ProfilePolicies::keeping() const
{
    return readOnce_ ? QStringLiteral("keeping the policies in force: ") : QStringLiteral("no policy read yet: ");
}

bool ProfilePolicies::refresh()
{
    const QString hivePath = registry_.hivePath(RegistryRoot::LocalMachine);
    const std::int64_t nowMs = clock_.monotonicMs();

    // The hive's identity is paired below with the profile's, so a change to either file triggers
    // a reread.
    const FileIdentity hive = identityOf(hivePath);
    // An untrusted hive names no profile: the policies in force stay.
    if (const QString distrust = distrustOf(hivePath); !distrust.isEmpty()) {
        diagnostics_.reportOnce(kSource, keeping() + distrust);
        return false;
    }
    // Before the parent has chosen a profile in zrnkd, the hive names none.
    const QString profileName = SettingsKey(registry_).text(SettingsKey::ProfileList_Text);
    if (profileName.isEmpty()) {
        diagnostics_.reportOnce(kSource, keeping() + QStringLiteral("no profile is active yet (zrnkd's profile editor sets one)"));
        return false;
    }
    const QString path = folder_.profilePath(profileName);
    const std::pair<FileIdentity, FileIdentity> identities{hive, identityOf(path)};
    // The first call always counts as changed; after that, a replaced or rewritten file or a
    // different profile path triggers a read.
    const bool changed = !readIdentities_ || *readIdentities_ != identities || path != profilePath_;
    // Unchanged files are read again only after a failed read, and then at most once per kRetryMs.
    if (!changed && !(lastAttemptFailed_ && nowMs - lastAttemptMs_ >= kRetryMs))
        return false;
    // Identities and the time are stored before the read, so a file that fails to read is not
    // retried on every tick.
    readIdentities_ = identities;
    profilePath_ = path;
    lastAttemptMs_ = nowMs;

    std::optional<QMap<QString, AccountPolicy>> read = this->read(path);
    lastAttemptFailed_ = !read;
    if (!read)
        return false;
    diagnostics_.succeeded(kSource);
    // Set on the first good read, even one that yields the same set as before, so from then on
    // messages say the policies in force are kept.
    readOnce_ = true;
    // An equal set reports no change, so the caller logs and resets its account cache only on a
    // real change.
    if (*read == policies_)
        return false;
    policies_ = std::move(*read);
    return true;
}

std::optional<QMap<QString, AccountPolicy>> ProfilePolicies::read(const QString& path)
{
    // Checked here as well, because the profile file can be untrusted even when the hive is
    // trusted.
    if (const QString distrust = distrustOf(path); !distrust.isEmpty()) {
        diagnostics_.reportOnce(kSource, keeping() + distrust);
        return std::nullopt;
    }
    try {
        Connection connection(clock_);
        connection.open(profiledb::enforcerConnectionText(path), OpenMode::ReadOnly);
        Query users(connection, kSelectAllUsers);
        users.open();
        QMap<QString, AccountPolicy> policies;
        // Rows are keyed by their names column; a later row with the same names replaces the
        // earlier one in the map.
        for (users.first(); !users.eof(); users.next()) {
            AccountPolicy policy{readUserPolicy(users), {}};
            // The schedule is split once here, so each tick's schedule check works on items
            // already parsed.
            policy.schedule = splitPolicyItems(policy.user.sheldueTime);
            policies.insert(policy.user.names, std::move(policy));
        }
        return policies;
    } catch (const DatabaseError& error) {
        diagnostics_.reportOnce(kSource, keeping() + QStringLiteral("cannot read %1: %2")
                                                           .arg(path, QString::fromLocal8Bit(error.what())));
        return std::nullopt;
    }
}

}  // namespace keldrin::guard

#pragma once

#include "platform/FileIdentity.h"
#include "platform/ProgramFolder.h"
#include "platform/registry/Registry.h"
#include "shared/UserPolicy.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

class GuardDiagnostics;

// An account's row of the active profile, with its schedule split into items.
struct AccountPolicy {
    UserPolicy user;
    QStringList schedule;  // the items of SheldueTime ("key=value")

    friend bool operator==(const AccountPolicy&, const AccountPolicy&) = default;
};

// The policies of the active profile, every row of Users, as the guard
// enforces them. The profile is found as the enforcer finds it (the settings
// key of the machine hive names it) and read only when the hive or the profile
// file changed (their identity), read-only, opened and closed at each read.
//
// The guard runs as root and the files decide whom it restricts: the hive and
// the profile must be regular files owned by root (or this service's user)
// and writable by nobody else. A profile that is missing, untrusted or cannot
// be read keeps the policies in force (fail closed; reported once) and is
// tried again once its identity changed or kRetryMs passed.
class ProfilePolicies {
public:
    static constexpr std::int64_t kRetryMs = 5000;

    // All references outlive this object.
    ProfilePolicies(const ProgramFolder& folder, const Clock& clock, GuardDiagnostics& diagnostics);

    // Reads the profile when it changed; true when the policies in force changed.
    bool refresh();

    // The policies in force by account name (empty before the first good read).
    const QMap<QString, AccountPolicy>& policies() const { return policies_; }
    // The profile file last looked at.
    const QString& profilePath() const { return profilePath_; }

private:
    // Reads `path`; nullopt (reported) when it cannot be trusted or read.
    std::optional<QMap<QString, AccountPolicy>> read(const QString& path);
    // How a failure begins: with the policies in force kept, or none read yet.
    QString keeping() const;

    ProgramFolder folder_;
    Registry registry_;  // the machine hive is read only
    const Clock& clock_;
    GuardDiagnostics& diagnostics_;
    QMap<QString, AccountPolicy> policies_;
    QString profilePath_;
    std::optional<std::pair<FileIdentity, FileIdentity>> readIdentities_;  // hive, profile of the last attempt
    bool lastAttemptFailed_ = false;
    bool readOnce_ = false;
    std::int64_t lastAttemptMs_ = 0;
};

}  // namespace keldrin::guard

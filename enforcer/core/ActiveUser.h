#pragma once

#include <QString>

namespace keldrin {
class Accounts;
class Session;
}  // namespace keldrin

namespace keldrin::enforcer {

// The account this enforcer runs for, and whether it is the active user: the
// account whose session is in front on its seat. Several enforcers run when
// several accounts are logged on (fast user switching); only the active user's
// instance acts on the user (end actions, device locks) while the others stay
// passive.
class ActiveUser {
public:
    // `accounts` and `session` outlive this object; the process user's name is read once.
    ActiveUser(const Accounts& accounts, const Session& session);

    // The account name: the key of the policy and the USERNAME of every log row.
    const QString& name() const { return name_; }
    // Whether this enforcer's session is in front on its seat (logind's Active).
    // Only where the system cannot tell: whether the account that logged on
    // last (Accounts::lastLoggedOnUser) is this account, exactly (with case).
    // Asked anew at every call.
    bool isActive() const;

private:
    const Accounts& accounts_;
    const Session& session_;
    QString name_;
};

}  // namespace keldrin::enforcer

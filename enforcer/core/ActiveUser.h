#pragma once

#include <QString>

namespace keldrin {
class Accounts;
}

namespace keldrin::enforcer {

// The account this enforcer runs for, and whether it is the active user: the
// account that logged on last. Several enforcers run when several accounts are
// logged on; only the active user's instance acts on the user (end actions,
// device locks) while the others stay passive.
class ActiveUser {
public:
    // `accounts` outlives this object; the process user's name is read once.
    explicit ActiveUser(const Accounts& accounts);

    // The account name: the key of the policy and the USERNAME of every log row.
    const QString& name() const { return name_; }
    // Whether the last logged-on account equals this account, exactly (with case).
    // Asked anew at every call: another log-on changes it.
    bool isActive() const;

private:
    const Accounts& accounts_;
    QString name_;
};

}  // namespace keldrin::enforcer

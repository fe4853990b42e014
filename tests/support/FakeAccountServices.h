/*
 * Stands in for the account directory and the program starter. Tests fill a name-keyed map of
 * accounts. Every start request is appended to a list and answered at once with the outcome the
 * test chose.
 */
#pragma once

#include "platform/os/AccountDirectory.h"
#include "platform/os/AccountProgramStarter.h"

#include <QList>
#include <QMap>

namespace keldrin::test {

// Accounts a test names.
class FakeAccountDirectory final : public AccountDirectory {
public:
    std::optional<AccountEntry> lookUp(const QString& name) const override
    {
        const auto found = accounts.find(name);
        // A name never added gives nullopt, and the match is exact and case-sensitive, as QMap
        // keys are.
        return found == accounts.end() ? std::nullopt : std::optional<AccountEntry>(*found);
    }
    void add(const QString& name, quint32 uid)
    {
        // Builds the whole entry from the uid: both numbers and the single list member are the
        // uid, and the home is "/home/" plus the name. Adding the same name again replaces the
        // entry.
        accounts.insert(name, AccountEntry{name, uid, uid, QStringLiteral("/home/") + name, {uid}});
    }

    QMap<QString, AccountEntry> accounts;
};

// Records what it is asked to start; starts nothing and answers at once.
class FakeAccountProgramStarter final : public AccountProgramStarter {
public:
    void startAs(const AccountLaunch& launch, Done done) override
    {
        // Recorded before answering, so a callback that looks at launches already sees this one.
        launches.append(launch);
        // A null callback is allowed; the launch is still recorded.
        if (done)
            done(succeeds, succeeds ? QStringLiteral("process 4242") : QStringLiteral("refused"));
    }

    QList<AccountLaunch> launches;
    bool succeeds = true;
};

}  // namespace keldrin::test

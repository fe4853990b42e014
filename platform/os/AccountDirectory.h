#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace keldrin {

// An account of the machine's user database.
struct AccountEntry {
    QString name;
    quint32 uid = 0;
    quint32 gid = 0;  // the primary group
    QString home;
    QList<quint32> groups;  // every group of the account, the primary one included

    friend bool operator==(const AccountEntry&, const AccountEntry&) = default;
};

// Looks accounts up by name.
class AccountDirectory {
public:
    virtual ~AccountDirectory() = default;
    // The account `name` (exactly, with case); nullopt when there is none.
    virtual std::optional<AccountEntry> lookUp(const QString& name) const = 0;
};

}  // namespace keldrin

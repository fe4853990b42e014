#pragma once

#include "platform/database/Connection.h"
#include "platform/database/Query.h"

#include <QString>

namespace keldrin {

class Clock;

// The active profile as the enforcer reads it: a read-only connection and the two
// queries that stay open after a load, DATA (the account's Users row, the policy)
// and MainData (the profile's settings row). The checks read columns of the
// current rows by name whenever they run; a column of an empty result reads as
// false, zero or empty text.
class PolicyStore {
    Connection connection_;  // declared first: the queries refer to it

public:
    explicit PolicyStore(const Clock& clock);

    // Closes the profile connection and opens `profilePath` read-only.
    // Throws DatabaseError; the connection is then closed.
    void connect(const QString& profilePath);

    // Close and open MainData.
    void reopenMainData();
    // Close DATA, set UserName, open DATA.
    void reopenUserPolicy(const QString& userName);

    // True when DATA returned a row: the account has a policy in this profile.
    bool hasPolicy() const { return DATA.isOpen() && !DATA.isEmpty(); }
    // A column of the account's policy row / of the settings row.
    Field policy(const QString& column) const { return DATA.field(column); }
    Field settings(const QString& column) const { return MainData.field(column); }

    Query DATA;
    Query MainData;
};

}  // namespace keldrin

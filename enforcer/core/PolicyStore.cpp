#include "enforcer/core/PolicyStore.h"

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/PolicyList.h"
#include "shared/ProfileStatements.h"

namespace keldrin::enforcer {

PolicyStore::PolicyStore(const Clock& clock) : clock_(clock) {}

void PolicyStore::load(const QString& profilePath, const QString& account)
{
    Connection connection(clock_);
    connection.open(profiledb::enforcerConnectionText(profilePath), OpenMode::ReadOnly);

    Policy policy;
    Query mainData(connection, profiledb::MainData);
    mainData.open();
    policy.settings = readProfileSettings(mainData);

    Query data(connection, profiledb::DATA);
    data.setParam(QStringLiteral("UserName"), account);
    data.open();
    policy.hasRow = !data.isEmpty();
    policy.user = readUserPolicy(data);
    if (policy.hasRow) {
        policy.allowedSites = splitPolicyItems(policy.user.enabledSites);
        policy.schedule = splitPolicyItems(policy.user.sheldueTime);
    }
    current_ = std::move(policy);
    loaded_ = true;
}

}  // namespace keldrin::enforcer

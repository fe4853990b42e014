#include "enforcer/core/PolicyStore.h"

#include "shared/ProfileStatements.h"

namespace keldrin {

PolicyStore::PolicyStore(const Clock& clock)
    : connection_(clock), DATA(connection_, profiledb::DATA), MainData(connection_, profiledb::MainData)
{
}

void PolicyStore::connect(const QString& profilePath)
{
    DATA.close();
    MainData.close();
    connection_.close();
    connection_.open(profiledb::enforcerConnectionText(profilePath), OpenMode::ReadOnly);
}

void PolicyStore::reopenMainData()
{
    MainData.close();
    MainData.open();
}

void PolicyStore::reopenUserPolicy(const QString& userName)
{
    DATA.close();
    DATA.setParam(QStringLiteral("UserName"), userName);
    DATA.open();
}

}  // namespace keldrin

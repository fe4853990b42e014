#pragma once

#include "platform/DateTime.h"
#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "tests/support/DateTimePrinter.h"

#include <QString>
#include <QVariant>

#include <ostream>

namespace keldrin {

namespace test {

// The first column of the first row of a select (plain SQLite or Jet text).
inline Field scalar(Connection& connection, const QString& sql)
{
    Query query(connection, sql);
    query.open();
    return query.field(0);
}

// The storage class SQLite gave a stored value: "integer", "real", "text", "null".
inline QString storageClass(Connection& connection, const QString& table, const QString& column,
                            const QString& where = QStringLiteral("1=1"))
{
    return scalar(connection, QStringLiteral("select typeof(%1) from %2 where %3").arg(column, table, where)).asText();
}

}  // namespace test
}  // namespace keldrin

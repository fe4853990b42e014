/*
 * Builds the profile database's connection texts and the statements whose values are embedded as
 * Jet literals. The Users statements take their column list from usersColumns() and pair the
 * literals with the columns by position, so callers must make the literals in that order.
 * insertMain quotes its own values with jetQuoted and jetBool.
 */
#include "shared/ProfileStatements.h"

#include "platform/database/JetDialect.h"
#include "shared/LogDatabaseFormat.h"
#include "shared/UserPolicy.h"

#include <cassert>

namespace keldrin::profiledb {

QString enforcerConnectionText(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + path;
}

QString editorConnectionText(const QString& path)
{
    return logdb::connectionText(path);  // the editor opens profiles as logs are opened
}

QString flagLiteral(bool value)
{
    return jetBool(value);
}

QString textLiteral(const QString& value)
{
    return jetQuoted(value);
}

QString selectUser(const QString& account)
{
    return QStringLiteral("select * from users where [names]=") + jetQuoted(account);
}

QString insertUser(const QStringList& literals)
{
    // Checked only in builds with assertions; otherwise the literals are joined as given, in the
    // order given.
    assert(literals.size() == static_cast<qsizetype>(kUsersColumnCount));
    QStringList names;
    for (const UsersColumn& column : usersColumns())
        names << column.name;
    return QStringLiteral("INSERT INTO Users (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
        + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString updateUser(const QStringList& literals, const QString& account)
{
    assert(literals.size() == static_cast<qsizetype>(kUsersColumnCount) - 1);
    QStringList assignments;
    // Index 0, the account name, is not assigned here; literal i-1 goes to column i, so
    // literals[0] sets usersColumns()[1], and the account is matched in the where clause instead.
    for (std::size_t i = 1; i < kUsersColumnCount; ++i)
        assignments << usersColumns()[i].name + QLatin1Char('=') + literals[static_cast<qsizetype>(i) - 1];
    return QStringLiteral("UPDATE Users  set ") + assignments.join(QLatin1Char(',')) + QStringLiteral(" where [names]=")
        + jetQuoted(account);
}

QString insertMain(const QString& password, const QString& hint, bool enableStat, bool makeScreen,
                   const QString& screenTime, const QString& screenPath)
{
    // The six values follow the column list's order; the password is quoted exactly as passed,
    // with no hashing here.
    return QStringLiteral(
               "INSERT INTO main ([password], hintpass, enablestat, makescreen, screentime, screenpath) values (")
        + QStringList{jetQuoted(password), jetQuoted(hint),       jetBool(enableStat),
                      jetBool(makeScreen), jetQuoted(screenTime), jetQuoted(screenPath)}
              .join(QLatin1Char(','))
        + QLatin1Char(')');
}

}  // namespace keldrin::profiledb

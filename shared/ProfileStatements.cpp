#include "shared/ProfileStatements.h"

#include "platform/database/JetDialect.h"
#include "shared/LogDatabaseFormat.h"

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

const std::array<QString, kUsersColumnCount>& usersColumns()
{
    static const std::array<QString, kUsersColumnCount> columns = {
        QStringLiteral("[Names]"), QStringLiteral("EnableTime"), QStringLiteral("SheldueTime"),
        QStringLiteral("EnableBreak"), QStringLiteral("PeriodBreak"), QStringLiteral("LongBreak"),
        QStringLiteral("ShowMess"), QStringLiteral("CustMess"), QStringLiteral("PicMess"),
        QStringLiteral("OtherActions"), QStringLiteral("Actions"), QStringLiteral("EnableTotalTime"),
        QStringLiteral("TotalTime"), QStringLiteral("EnableWeek"), QStringLiteral("DisabledFileTypes"),
        QStringLiteral("TotalWeek"), QStringLiteral("EnableBonus"), QStringLiteral("TimeForBonus"),
        QStringLiteral("EnableFolder"), QStringLiteral("DisabledFolders"), QStringLiteral("DisabledFiles"),
        QStringLiteral("OtherFileOPer"), QStringLiteral("EnableProgs"), QStringLiteral("EnabledProgs"),
        QStringLiteral("DisabledProgs"), QStringLiteral("EnableInet"), QStringLiteral("EnableContentFilter"),
        QStringLiteral("InetContent"), QStringLiteral("EnabledSites"), QStringLiteral("DisabledSites"),
        QStringLiteral("AllowOnlySites"), QStringLiteral("ProgsForInet"), QStringLiteral("EnableTrafLimits"),
        QStringLiteral("TrafLimit"), QStringLiteral("EnableInetTIme"), QStringLiteral("InetTimeBegin"),
        QStringLiteral("InetTimeEnd"), QStringLiteral("DisableTaskMan"), QStringLiteral("DisableMSCONFIG"),
        QStringLiteral("DisableCP"), QStringLiteral("DisableTaskbar"), QStringLiteral("DisableRegedit"),
        QStringLiteral("DisableRun"), QStringLiteral("LockUSB"), QStringLiteral("LockDesktop"),
        QStringLiteral("LockScreen"), QStringLiteral("LOCKCD"),
    };
    return columns;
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
    assert(literals.size() == kUsersColumnCount);
    QStringList names;
    for (const QString& column : usersColumns())
        names << column;
    return QStringLiteral("INSERT INTO Users (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
           + literals.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString updateUser(const QStringList& literals, const QString& account)
{
    assert(literals.size() == kUsersColumnCount - 1);
    QStringList assignments;
    for (int i = 1; i < kUsersColumnCount; ++i)
        assignments << usersColumns()[static_cast<size_t>(i)] + QLatin1Char('=') + literals[i - 1];
    return QStringLiteral("UPDATE Users  set ") + assignments.join(QLatin1Char(',')) + QStringLiteral(" where [names]=")
           + jetQuoted(account);
}

QString insertMain(const QString& password, const QString& hint, bool enableStat, bool makeScreen,
                   const QString& screenTime, const QString& screenPath)
{
    return QStringLiteral("INSERT INTO main ([password], hintpass, enablestat, makescreen, screentime, screenpath) values (")
           + QStringList{jetQuoted(password), jetQuoted(hint), jetBool(enableStat), jetBool(makeScreen),
                         jetQuoted(screenTime), jetQuoted(screenPath)}
                 .join(QLatin1Char(','))
           + QLatin1Char(')');
}

}  // namespace keldrin::profiledb

#pragma once

#include "config/policy/EditedPolicy.h"
#include "shared/UserPolicy.h"
#include "tests/support/DateTimePrinter.h"

#include <QString>
#include <QStringList>

#include <QFile>

#include <ostream>

#include <sys/stat.h>

namespace keldrin {

// How GoogleTest shows texts and rows in a failure.
inline void PrintTo(const QString& value, std::ostream* os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QStringList& value, std::ostream* os)
{
    *os << '{' << value.join(QStringLiteral("|")).toStdString() << '}';
}

inline void PrintTo(const UserPolicy& row, std::ostream* os)
{
    *os << "UserPolicy{" << row.names.toStdString() << ", schedule " << row.sheldueTime.size() << " chars, custMess "
        << row.custMess.toStdString() << ", totalWeek " << row.totalWeek.toStdString() << ", inetContent "
        << row.inetContent.toStdString() << ", sites " << row.enabledSites.toStdString() << "}";
}

}  // namespace keldrin

namespace keldrin::test {

// The permission bits of a file (sticky bit included); 0 when it is missing.
inline unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A text that breaks naive SQL building: quotes, a statement end, a comment,
// a line break, a parameter name, non-ASCII letters.
inline QString hostileText()
{
    return QStringLiteral("kid's \"x\"'); drop table Users; -- /* :LockCD\nÄrger ñ 日本");
}

// A fully set edited policy in which every control differs from its default.
inline config::EditedPolicy busyPolicy()
{
    config::EditedPolicy p;
    p.EnableTime = false;
    p.TimeGrid[0][0] = 1;
    p.TimeGrid[10][6] = 1;
    p.TimeGrid[23][5] = 1;
    p.EnableBreak = true;
    p.TimeBreak = QTime(0, 50);
    p.LongBreak = QTime(0, 15);
    p.setOtherAct(true);
    p.MesEdit = hostileText();
    p.OtherActList = 3;
    p.InAday = true;
    p.InADayH = QTime(2, 30);
    p.AtWeek = true;
    p.WeekH = 120;
    p.WeekMin = 5;
    p.EnableWeekend = true;
    p.TimeBonus = QTime(1, 15);
    p.EnableFolders = true;
    p.FolderList = {QStringLiteral("/home/kid/Private Files"), QStringLiteral("/srv/it's -- here")};
    p.EnableDenyAll = true;
    p.EnableProgs = true;
    p.ProgsList = {QStringLiteral("/usr/bin/gnome-mines"), QStringLiteral("/opt/Game Studio/run")};
    p.ProgsDenyList = {QStringLiteral("/usr/bin/steam")};
    p.EnableInet = true;
    p.UseContent = true;
    p.Content = {true, false, true, true, false, true, false, true, false};
    p.ProgsInetList = {QStringLiteral("/usr/bin/firefox")};
    p.InetWhiteList = {QStringLiteral("example.org"), QStringLiteral("schule.de/ärger'--")};
    p.UseSites = true;
    p.EnableTraf = true;
    p.trafVal = 250;
    p.EnableTimeInet = true;
    p.TimeInetB = QTime(15, 0);
    p.TimeInetE = QTime(18, 45);
    p.DisTaskman = true;
    p.DisableMS = true;
    p.DisCP = true;
    p.DisTime = true;
    p.DisReg = true;
    p.DisRun = true;
    p.LockUSB = true;
    p.LockCD = true;
    p.LockDesktop = true;
    p.LockScreen = true;
    return p;
}

}  // namespace keldrin::test

#include "platform/database/Connection.h"
#include "platform/database/Query.h"
#include "shared/ProfileStatements.h"
#include "tests/support/FakeClock.h"

#include <optional>

namespace keldrin::test {

// The account's row as the enforcer's policy load reads it (its read-only
// connection and its statement); nullopt when the account has no row.
inline std::optional<UserPolicy> enforcerReadsUser(const QString& profilePath, const QString& account)
{
    FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::enforcerConnectionText(profilePath), OpenMode::ReadOnly);
    Query query(connection, profiledb::DATA);
    query.setParam(QStringLiteral("UserName"), account);
    query.open();
    if (query.isEmpty())
        return std::nullopt;
    return readUserPolicy(query);
}

// Table main as the enforcer reads it.
inline ProfileSettings enforcerReadsSettings(const QString& profilePath)
{
    FakeClock clock;
    Connection connection(clock);
    connection.open(profiledb::enforcerConnectionText(profilePath), OpenMode::ReadOnly);
    Query query(connection, profiledb::MainData);
    query.open();
    return readProfileSettings(query);
}

}  // namespace keldrin::test

namespace keldrin::test {

// The first column of the first row of a plain select, as an integer.
inline qint64 scalarInt(Connection& connection, const QString& sql)
{
    Query query(connection, sql);
    query.open();
    return query.field(0).asInt();
}

}  // namespace keldrin::test

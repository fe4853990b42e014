#pragma once

#include <QString>
#include <QStringList>

namespace keldrin::profiledb {

// The profile database: the connection texts and the statements both programs
// run on it. The Users writes carry their values as literals; every literal is
// made by jetQuoted / jetBool, so no value can alter the statement.

// The enforcer's read-only connection text.
QString enforcerConnectionText(const QString& path);
// The configuration program's read-write connection text.
QString editorConnectionText(const QString& path);

inline const QString DATA = QStringLiteral("select * from users where [names]=:UserName");
inline const QString MainData = QStringLiteral("select * from main");

inline const QString UpdateMainWithPassword =
    QStringLiteral("update main set [password]=:password, hintpass=:hintpass, enablestat=:enablestat, "
                   "makescreen=:makescreen,screentime=:screentime, screenpath=:screenpath");
inline const QString UpdateMainPassword = QStringLiteral("update main set [password]=:password");
inline const QString UpdateMainWithoutPassword = QStringLiteral(
    "update main set enablestat=:enablestat, makescreen=:makescreen,screentime=:screentime, screenpath=:screenpath");

// A literal of a Users write: a flag as -1 / 0, anything else as a quoted text.
QString flagLiteral(bool value);
QString textLiteral(const QString& value);

// "select * from users where [names]=" + the quoted account name
QString selectUser(const QString& account);
// "INSERT INTO Users (<47 columns of usersColumns()>) VALUES (<47 literals>)"; `literals` holds the
// 47 literals in column order (the first is the account name).
QString insertUser(const QStringList& literals);
// "UPDATE Users  set <column>=<literal>,... where [names]=<quoted account>";
// `literals` holds the 46 literals of columns 2 to 47 in order.
QString updateUser(const QStringList& literals, const QString& account);
// "INSERT INTO main ([password], hintpass, enablestat, makescreen, screentime, screenpath) values (...)"
QString insertMain(const QString& password, const QString& hint, bool enableStat, bool makeScreen,
                   const QString& screenTime, const QString& screenPath);

}  // namespace keldrin::profiledb

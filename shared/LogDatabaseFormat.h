#pragma once

#include "platform/os/SharedFolder.h"

#include <QString>

namespace keldrin::logdb {

// The log database of an account: where it lies, how it is opened, and the
// statements the enforcer runs on it. The statement texts are the system's own
// and are run as they stand (Jet dialect).

// ProgramFolder::userLogPath and logTemplate of the folder at `programFolder`.
QString userLogPath(const QString& programFolder, const QString& account);
QString templatePath(const QString& programFolder);
// "Provider=Microsoft.Jet.OLEDB.4.0;Password="";Data Source=PATH;Persist Security Info=True"
QString connectionText(const QString& path);

// Makes sure the log database at `userLogPath` is a regular file of `owner`
// with mode 0600, made as a copy of the template at `templatePath` when it is
// missing. The log folder is shared by all accounts, so whatever else stands
// at the path (a link, another account's file) is moved aside first and never
// followed (SharedFolder::ensureFile). The one way both programs make a log.
// Throws SharedFolderError, also when the template cannot be read.
SharedFolder::Outcome ensureUserLog(const QString& userLogPath, const QString& templatePath, const FileOwner& owner);

inline const QString Loging = QStringLiteral(
    "Insert into mainlogbase ([USERNAME],[DATETIME], [MESSAGE],[ACTION]) values (:USERNAME,:DATETIME, :MESSAGE, :ACTION)");
inline const QString InsTimeLog = QStringLiteral(
    "Insert into TIMELOGING (USERNAME,[DATETIME],START,BREAKSTART,BREAKEND,LASTBREAK,WORKINDAY,WORKINWEEK,BONUS)  VALUES  "
    "(:USERNAME,:DATETIME,:START,:BREAKSTART,:BREAKEND,:LASTBREAK,:WORKINDAY,:WORKINWEEK,:BONUS) ");
// The user's TIMELOGING row with its date-times as "dd.mm.yyyy hh:nn:ss" texts.
inline const QString TimeLOging =
    QStringLiteral("select ID, USERNAME, "
                   "Format([DATETIME], \"dd\\.mm\\.yyyy hh:nn:ss\") as [DATETIME], "
                   "Format(START, \"dd\\.mm\\.yyyy hh:nn:ss\") as START, "
                   "Format(BREAKSTART, \"dd\\.mm\\.yyyy hh:nn:ss\") as BREAKSTART, "
                   "Format(BREAKEND, \"dd\\.mm\\.yyyy hh:nn:ss\") as BREAKEND, "
                   "Format(LASTBREAK, \"dd\\.mm\\.yyyy hh:nn:ss\") as LASTBREAK, "
                   "Format(WORKINDAY, \"dd\\.mm\\.yyyy hh:nn:ss\") as WORKINDAY, "
                   "Format(LASTWORKINDAY, \"dd\\.mm\\.yyyy\") as LASTWORKINDAY, "
                   "WORKINWEEK, "
                   "Format(LASTWORKINWEEK, \"dd\\.mm\\.yyyy hh:nn:ss\") as LASTWORKINWEEK, "
                   "TOTALMONTHTIME, BONUS, TOTALTIME "
                   "from TIMELOGING where [username]=:UserName");
inline const QString UpTimeLog = QStringLiteral(
    "UPDATE TIMELOGING  set [DATETIME] = :DATETIME,START = :START ,BREAKSTART =:BREAKSTART ,BREAKEND=:BREAKEND\r\n"
    ",LASTBREAK=:LASTBREAK,BONUS=:BONUS\r\n"
    "where username = :username");
inline const QString UpDateTime = QStringLiteral(
    "UPDATE TIMELOGING  set [DATETIME] = :DATETIME,START = :START ,WORKINDAY=:WORKINDAY, LASTWORKINDAY = DATE()\r\n"
    "where username = :username");
inline const QString UpWrokInWeek = QStringLiteral(
    "UPDATE TIMELOGING  set [DATETIME] = :DATETIME,START = :START ,WORKINWEEK=:WORKINWEEK, LASTWORKINWEEK = DATE()\r\n"
    "where username = :username");
inline const QString GetDays =
    QStringLiteral("select * from timeloging where ([username]=:UserName) and ([lastworkinday] >= DATE())");
inline const QString GetWeek =
    QStringLiteral("select * from timeloging where ([username]=:username) and ([lastworkinweek] >= DATE())");
inline const QString InsTotalTime =
    QStringLiteral("update timeloging set totaltime = totaltime+workinweek  where username = :username");
inline const QString InsTotalTimeMon =
    QStringLiteral("update timeloging set TOTALMONTHTIME =TOTALMONTHTIME+workinweek  where username = :username");
inline const QString InsTotalTimeMon2 =
    QStringLiteral("update timeloging set TOTALMONTHTIME =workinweek  where username = :username");
inline const QString InsInternet =
    QStringLiteral("Insert into INETLOG (USERNAME,[DATETIME],EXE,SITE,ACCESS,TRAFFIC,TOTALTIME)  VALUES  "
                   "(:USERNAME,:DATETIME,:EXE,:SITE,:ACCESS,:TRAFFIC,:TOTALTIME) ");
inline const QString GetTraffLimit =
    QStringLiteral("select (sum(traffic)/1024)/1024 from INETLOG\r\n"
                   "where USERNAME =:USERNAME and datetime >= :DATETIMEB and datetime <= :datetimeE");
inline const QString InsApp =
    QStringLiteral("Insert into APPLICATIONS (USERNAME,WORKTIME,APPNAME,STARTTIME,ENDTIME)  VALUES  "
                   "(:USERNAME,:WORKTIME,:APPNAME,:STARTTIME,:ENDTIME) ");
inline const QString UpApp = QStringLiteral(
    "update APPLICATIONS set ENDTIME = :ENDTIME, worktime=:worktime where username = :username and appname=:appname and starttime = :starttime");
inline const QString SelApp = QStringLiteral(
    "select top 1 starttime from applications where username=:username and appname=:appname order by starttime desc");

// Events of the table mainlogbase.
inline const QString kProgramStarted = QStringLiteral("PROGRAM STARTED");
inline const QString kProgramTerminated = QStringLiteral("PROGRAM TERMINATED");
inline const QString kBreakStart = QStringLiteral("BREAK START");
inline const QString kBreakEnd = QStringLiteral("BREAK END");
// The day or week counter of TIMELOGING held less than the enforcer had counted
// in its run (set back by hand): written back.
inline const QString kCountersRestored = QStringLiteral("TIME COUNTERS RESTORED");
inline const QString kActionStart = QStringLiteral("START");
inline const QString kActionClose = QStringLiteral("CLOSE");
inline const QString kActionAlert = QStringLiteral("ALERT");

// The fixed text form of the TimeLOging result's date-time columns.
inline const QString kTimeLogingPattern = QStringLiteral("dd\\.mm\\.yyyy hh:nn:ss");
inline const QString kTimeLogingDatePattern = QStringLiteral("dd\\.mm\\.yyyy");

}  // namespace keldrin::logdb

#include "enforcer/core/LogDatabase.h"

#include "shared/LogDatabaseFormat.h"

#include <QFile>

namespace keldrin {

LogDatabase::LogDatabase(const Clock& clock, QString userName)
    : clock_(clock),
      userName_(std::move(userName)),
      connection_(clock),
      Loging(connection_, logdb::Loging),
      InsTimeLog(connection_, logdb::InsTimeLog),
      TimeLOging(connection_, logdb::TimeLOging),
      UpTimeLog(connection_, logdb::UpTimeLog),
      UpDateTime(connection_, logdb::UpDateTime),
      UpWrokInWeek(connection_, logdb::UpWrokInWeek),
      GetDays(connection_, logdb::GetDays),
      GetWeek(connection_, logdb::GetWeek),
      InsTotalTime(connection_, logdb::InsTotalTime),
      InsTotalTimeMon(connection_, logdb::InsTotalTimeMon),
      InsTotalTimeMon2(connection_, logdb::InsTotalTimeMon2),
      InsInternet(connection_, logdb::InsInternet),
      GetTraffLimit(connection_, logdb::GetTraffLimit),
      InsApp(connection_, logdb::InsApp),
      UpApp(connection_, logdb::UpApp),
      SelApp(connection_, logdb::SelApp)
{
}

void LogDatabase::ConnectLogDatabase(const QString& userLogPath, const QString& templatePath)
{
    if (!QFile::exists(userLogPath))
        QFile::copy(templatePath, userLogPath);
    connection_.close();
    connection_.open(logdb::connectionText(userLogPath), OpenMode::ReadWrite, JournalMode::Wal);
    // The enforcer appends rows and reads a few back: 256 KiB of page cache is
    // plenty, where SQLite's default of 2 MiB would be most of its heap.
    connection_.executeScript(QStringLiteral("PRAGMA cache_size = -256"));
}

void LogDatabase::WriteEvent(const QString& message, const QString& action)
{
    Loging.setParam(QStringLiteral("DATETIME"), clock_.now());
    Loging.setParam(QStringLiteral("MESSAGE"), message);
    Loging.setParam(QStringLiteral("ACTION"), action);
    Loging.setParam(QStringLiteral("USERNAME"), userName_);
    Loging.execute();
    Loging.close();
}

void LogDatabase::openForUser(Query& query)
{
    query.close();
    query.setParam(QStringLiteral("UserName"), userName_);
    query.open();
}

void LogDatabase::EnsureTimeRow()
{
    openForUser(TimeLOging);
    if (!TimeLOging.isEmpty())
        return;
    const DateTime now = clock_.now();
    InsTimeLog.setParam(QStringLiteral("USERNAME"), userName_);
    InsTimeLog.setParam(QStringLiteral("DATETIME"), now);
    InsTimeLog.setParam(QStringLiteral("START"), now);
    InsTimeLog.setParam(QStringLiteral("BREAKSTART"), now);
    InsTimeLog.setParam(QStringLiteral("BREAKEND"), now);
    InsTimeLog.setParam(QStringLiteral("LASTBREAK"), DateTime(0.0));
    InsTimeLog.setParam(QStringLiteral("WORKINDAY"), QStringLiteral("00:00"));
    InsTimeLog.setParam(QStringLiteral("WORKINWEEK"), qint64{0});
    InsTimeLog.setParam(QStringLiteral("BONUS"), QStringLiteral("TEST"));
    InsTimeLog.execute();
    InsTimeLog.close();
}

}  // namespace keldrin

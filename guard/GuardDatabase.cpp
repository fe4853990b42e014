/*
 * Keeps the guard's work-time counters and event log in an SQLite file through three statements
 * that the constructor prepares once and each call reuses. open must run before any load, save or
 * append, since it opens the connection and creates both tables when they are missing. Counters
 * are stored as one row per account and replaced whole on each save; they come back with their
 * dates parsed from ISO text. Each event row is stamped with the injected clock's current time.
 */
#include "guard/GuardDatabase.h"

#include "platform/Clock.h"

namespace keldrin::guard {

namespace {

// Run as one script by open; IF NOT EXISTS lets it run against a file that already has the tables,
// leaving their rows as they are.
const QString kSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS guard_time (account TEXT PRIMARY KEY, day TEXT NOT NULL, "
    "day_seconds INTEGER NOT NULL, week TEXT NOT NULL, week_seconds INTEGER NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS guard_events (id INTEGER PRIMARY KEY, time TEXT NOT NULL, account TEXT NOT NULL, "
    "session TEXT NOT NULL, event TEXT NOT NULL, detail TEXT NOT NULL);\n");

// Turns a day into the text stored in the day and week columns; dateOf reads that text back with
// Qt's ISO date parser.
QString dateText(const DateTime& day)
{
    return day.format(QStringLiteral("yyyy-mm-dd"));
}

std::optional<DateTime> dateOf(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Text that is not a valid ISO date gives nullopt, and loadCounters then keeps that half of
    // the counters at its defaults.
    if (!date.isValid())
        return std::nullopt;
    return DateTime::fromCivil(date.year(), date.month(), date.day());
}

}  // namespace

GuardDatabase::GuardDatabase(const Clock& clock)
    : clock_(clock),
      connection_(clock),
      loadCounters_(connection_, QStringLiteral("SELECT day, day_seconds, week, week_seconds FROM guard_time "
                                                "WHERE account = :account")),
      saveCounters_(connection_, QStringLiteral("INSERT OR REPLACE INTO guard_time "
                                                "(account, day, day_seconds, week, week_seconds) "
                                                "VALUES (:account, :day, :day_seconds, :week, :week_seconds)")),
      appendEvent_(connection_, QStringLiteral("INSERT INTO guard_events (time, account, session, event, detail) "
                                               "VALUES (:time, :account, :session, :event, :detail)"))
{}

void GuardDatabase::open(const QString& path)
{
    // Write-ahead journaling lets a reader of the file run while the service writes to it.
    connection_.open(QStringLiteral("Data Source=") + path, OpenMode::ReadWrite, JournalMode::Wal);
    connection_.executeScript(kSchema);
}

std::optional<timerules::GuardCounters> GuardDatabase::loadCounters(const QString& account)
{
    // Closes any result set left by an earlier call, including one left open when a field read
    // threw, before binding the new account.
    loadCounters_.close();
    loadCounters_.setParam(QStringLiteral("account"), account);
    loadCounters_.open();
    // No row for this account gives the caller nullopt rather than zeroed counters.
    if (loadCounters_.isEmpty())
        return std::nullopt;
    const std::optional<DateTime> day = dateOf(loadCounters_.field(QStringLiteral("day")).asText());
    const std::optional<DateTime> week = dateOf(loadCounters_.field(QStringLiteral("week")).asText());
    timerules::GuardCounters counters;
    if (day)
        counters = {*day, loadCounters_.field(QStringLiteral("day_seconds")).asInt(), counters.weekStart, 0};
    if (week) {
        counters.weekStart = *week;
        counters.weekSeconds = loadCounters_.field(QStringLiteral("week_seconds")).asInt();
    }
    loadCounters_.close();
    return counters;
}

void GuardDatabase::saveCounters(const QString& account, const timerules::GuardCounters& counters)
{
    // INSERT OR REPLACE on the account primary key keeps one row per account, and each save
    // overwrites all four values.
    saveCounters_.setParam(QStringLiteral("account"), account);
    saveCounters_.setParam(QStringLiteral("day"), dateText(counters.day));
    saveCounters_.setParam(QStringLiteral("day_seconds"), static_cast<qint64>(counters.daySeconds));
    saveCounters_.setParam(QStringLiteral("week"), dateText(counters.weekStart));
    saveCounters_.setParam(QStringLiteral("week_seconds"), static_cast<qint64>(counters.weekSeconds));
    saveCounters_.execute();
}

void GuardDatabase::appendEvent(const QString& account, const QString& session, const QString& event,
                                const QString& detail)
{
    appendEvent_.setParam(QStringLiteral("time"), clock_.now().format(QStringLiteral("yyyy-mm-dd hh:nn:ss")));
    appendEvent_.setParam(QStringLiteral("account"), account);
    appendEvent_.setParam(QStringLiteral("session"), session);
    appendEvent_.setParam(QStringLiteral("event"), event);
    appendEvent_.setParam(QStringLiteral("detail"), detail);
    appendEvent_.execute();
}

}  // namespace keldrin::guard

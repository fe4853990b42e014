/*
 * Wraps one SQLite handle behind open, close, scripts and transactions. open parses the Data
 * Source out of the connection text, opens the file without creating it, registers DATE() and
 * Format(), and proves the file is a database by reading its schema. Queries register themselves
 * through attach/detach; close releases their statements before closing the handle, and generation
 * tells them whether their statements belong to the current file. Every failing script goes
 * through noteFailure, so damaged and stale stay set until the next open.
 */
#include "platform/database/Connection.h"

#include "platform/database/DatabaseError.h"
#include "platform/database/Query.h"
#include "platform/database/WalCheckpointer.h"

#include <QFile>

#include <algorithm>

#include <sqlite3.h>

namespace keldrin {

namespace {

// The engine retries a locked database for up to this long before a statement fails as busy.
constexpr int kBusyTimeoutMs = 2000;

// DATE(): today at midnight, from the connection's clock, as a day number.
void dateFunction(sqlite3_context* context, int, sqlite3_value**)
{
    // The user data is the Clock registered in open, so DATE() follows that clock (a test clock
    // included), not the system date.
    const auto* clock = static_cast<const Clock*>(sqlite3_user_data(context));
    sqlite3_result_double(context, clock->now().datePart().days());
}

QString textOf(sqlite3_value* value)
{
    // The text is read first and its byte count after, so the count matches the UTF-8 form; no
    // terminator is assumed.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, since utf8 is gone when this returns.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Format(value, pattern): a day number, or a text that DateTime::parse reads,
// formatted with the pattern. NULL stays NULL; any other value, or a NULL
// pattern, gives the value unchanged.
void formatFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    sqlite3_value* value = args[0];
    sqlite3_value* pattern = args[1];
    // A NULL pattern hands back the value itself, whatever its type.
    if (sqlite3_value_type(pattern) == SQLITE_NULL) {
        sqlite3_result_value(context, value);
        return;
    }
    std::optional<DateTime> dateTime;
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        // An integer is read as a whole day number: 46086 is midnight of that day.
        dateTime = DateTime(sqlite3_value_double(value));
        break;
    case SQLITE_TEXT:
        dateTime = DateTime::parse(textOf(value));
        break;
    default:
        break;
    }
    // A text that parse rejects, a blob or a NULL falls through to this branch and comes back as
    // it was.
    if (dateTime)
        resultText(context, dateTime->format(textOf(pattern)));
    else
        sqlite3_result_value(context, value);
}

// Reads a key=value list; a value may be quoted with " or ' (the quote doubled
// inside stands for itself). Returns the value of `wanted`, compared without
// regard to letter case.
QString valueOf(const QString& text, QLatin1StringView wanted)
{
    // For "Provider=X; Data Source=\"/a;b.db\"" the first pass reads Provider, the second reads
    // the quoted "/a;b.db" with its semicolon kept.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype equals = text.indexOf(QLatin1Char('='), i);
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        if (equals < 0)
            return {};
        // In "foo;Data Source=x" the semicolon at 3 comes before the "=" at 14, so "foo" is
        // skipped.
        if (semicolon >= 0 && semicolon < equals) {  // a part without "="
            i = semicolon + 1;
            continue;
        }
        const QString key = text.mid(i, equals - i).trimmed();
        qsizetype j = equals + 1;
        while (j < n && text[j].isSpace())
            ++j;
        QString value;
        if (j < n && (text[j] == QLatin1Char('"') || text[j] == QLatin1Char('\''))) {
            // A quote that never closes takes the value up to the end of the text.
            const QChar quote = text[j++];
            while (j < n) {
                if (text[j] == quote) {
                    if (j + 1 < n && text[j + 1] == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text[j++];
            }
            // Any text between the closing quote and the next ";" is dropped.
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            j = end < 0 ? n : end;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, (end < 0 ? n : end) - j).trimmed();
            j = end < 0 ? n : end;
        }
        // The first matching key wins; a later duplicate is never read.
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
        i = j + 1;
    }
    return {};
}

}  // namespace

Connection::Connection(const Clock& clock) : clock_(clock) {}

Connection::~Connection()
{
    // close has already released each statement with false; the queries still listed are released
    // again with true.
    close();
    for (Query* query : queries_)
        query->releaseStatement(true);
}

void Connection::detach(Query* query)
{
    // Erases every entry for this query, so a duplicate registration leaves none behind.
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

QString Connection::dataSourceOf(const QString& connectionText)
{
    return valueOf(connectionText, QLatin1StringView("Data Source"));
}

void Connection::open(const QString& connectionText, OpenMode mode, JournalMode journal)
{
    // Closing first means a failed open leaves the connection closed, not on the old file.
    close();
    const QString path = dataSourceOf(connectionText);
    if (path.isEmpty())
        throw DatabaseError("the connection text names no Data Source");

    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // Neither flag set includes SQLITE_OPEN_CREATE, so a missing file fails here instead of being
    // made empty.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine can hand back a handle even when opening fails; its message is more precise
        // than the code's text, and close() then frees it.
        const std::string message =
            "cannot open database " + path.toStdString() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        close();
        throw DatabaseError(message, rc);
    }
    path_ = path;
    // Bumped only after a successful engine open, so queries prepared on the previous file see a
    // different number.
    ++generation_;
    damaged_ = false;
    stale_ = false;
    try {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        for (const auto& [name, arity, function] :
             {std::tuple{"DATE", 0, &dateFunction}, std::tuple{"Format", 2, &formatFunction}}) {
            // The clock is passed as user data for both functions; only dateFunction reads it. The
            // cast only fits the engine's void* parameter.
            if (sqlite3_create_function_v2(db_, name, arity, SQLITE_UTF8, const_cast<Clock*>(&clock_), function,
                                           nullptr, nullptr, nullptr)
                != SQLITE_OK)
                throw DatabaseError(sqlite3_errmsg(db_), sqlite3_errcode(db_));
        }
        // Reading the schema makes a file that is no database fail here, not later.
        executeScript(QStringLiteral("select count(*) from sqlite_master"));
        if (journal == JournalMode::Wal && mode == OpenMode::ReadWrite) {
            executeScript(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"));
            // The checkpointer takes the raw handle and path, so it must go before the handle
            // closes, as close() does.
            checkpointer_ = std::make_unique<WalCheckpointer>(db_, QFile::encodeName(path));
        }
    } catch (const DatabaseError& error) {
        const std::string message = "cannot open database " + path.toStdString() + ": " + error.what();
        close();
        throw DatabaseError(message, error.code());
    }
}

void Connection::close()
{
    checkpointer_.reset();  // before the close, which then runs the last checkpoint
    for (Query* query : queries_)
        query->releaseStatement(false);
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

std::optional<QByteArray> Connection::readFileStart(int count) const
{
    sqlite3_file* file = nullptr;
    // The pointer comes from the engine's own open file, so no second descriptor of the file is
    // opened.
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return std::nullopt;
    QByteArray bytes(count, '\0');
    const int rc = file->pMethods->xRead(file, bytes.data(), count, 0);
    // A short read counts as success: the engine's contract zero-fills the rest of the buffer.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ)
        return std::nullopt;
    return bytes;
}

void Connection::executeScript(const QString& sql)
{
    if (!db_)
        throw DatabaseError("the database connection is not open");
    char* error = nullptr;
    // sqlite3_exec runs the statements one after another and stops at the first that fails; the
    // earlier ones stay done.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        const DatabaseError failure(message, rc);
        // The failure is recorded before the throw, so damaged() and stale() reflect it even if
        // the caller swallows the error.
        noteFailure(failure);
        throw failure;
    }
}

void Connection::begin()
{
    executeScript(QStringLiteral("BEGIN"));
}

void Connection::commit()
{
    executeScript(QStringLiteral("COMMIT"));
}

bool Connection::inTransaction() const
{
    // The engine is outside autocommit only while a BEGIN is open.
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

void Connection::rollback()
{
    executeScript(QStringLiteral("ROLLBACK"));
}

}  // namespace keldrin

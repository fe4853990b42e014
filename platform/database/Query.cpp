/*
 * Carries one Jet-dialect query from its text to a result held in memory. setSql translates the
 * text once and resets the parameter values. Each open or execute calls boundStatement, which
 * compiles again only when needed, maps each engine parameter number to a parameter name and binds
 * the values. The statement is then stepped to its end, and ResetOnExit resets it. open copies
 * every row into rows_ as QVariants, and Field converts one stored value when it is read. Engine
 * failures raised as DatabaseError are passed to the connection's noteFailure before they are
 * rethrown.
 */
#include "platform/database/Query.h"

#include "platform/database/Connection.h"
#include "platform/database/DatabaseError.h"
#include "platform/database/JetDialect.h"

#include <QLocale>

#include <sqlite3.h>

#include <cmath>
#include <memory>

namespace keldrin {

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, CompiledStatementDeleter>;

// Resets a statement when a use of it ends, however it ends.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* statement) : statement_(statement) {}
    // Because it is a local in the try block, the reset also runs when stepping throws, before the
    // catch handler closes the query.
    ~ResetOnExit() { sqlite3_reset(statement_); }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* statement_;
};

// A parameter name without its leading ":".
QStringView bareName(QStringView name)
{
    // Removes at most one leading colon: ":Name" and "Name" both give "Name".
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}

std::string engineMessage(sqlite3* db)
{
    return sqlite3_errmsg(db);
}

int bind(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    struct Binder {
        sqlite3_stmt* statement;
        int index;
        int operator()(std::monostate) const { return sqlite3_bind_null(statement, index); }
        // A bool is stored as the Jet boolean, so true is -1 and not 1.
        int operator()(bool v) const { return sqlite3_bind_int64(statement, index, v ? -1 : 0); }
        int operator()(qint64 v) const { return sqlite3_bind_int64(statement, index, v); }
        int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
        int operator()(const DateTime& v) const { return sqlite3_bind_double(statement, index, v.days()); }
        int operator()(const QString& v) const
        {
            const QByteArray utf8 = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is destroyed when this
            // operator returns.
            return sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
        }
    };
    // Picks the overload that matches the type the variant holds, and returns SQLite's result
    // code.
    return std::visit(Binder{statement, index}, value);
}

// Compiles one statement of SQLite text. Throws DatabaseError.
StatementPtr compile(Connection& connection, const QString& sql)
{
    sqlite3* db = connection.handle();
    if (!db)
        throw DatabaseError("the database connection is not open");
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &raw, &tail);
    // The statement is wrapped before rc is checked, so it is finalised on every throw below.
    StatementPtr statement(raw);
    if (rc != SQLITE_OK)
        throw DatabaseError(engineMessage(db), rc);
    // Text that holds only blanks or comments compiles with no error but gives no statement.
    if (!statement)
        throw DatabaseError("the query has no statement to run");

    // Anything but blanks and comments after the statement is a second one.
    sqlite3_stmt* rest = nullptr;
    // Counts the bytes after the first statement. For "select 1; select 2", tail points at "
    // select 2".
    const int restSize = static_cast<int>(utf8.constData() + utf8.size() - tail);
    // The rest compiles to a null statement when it holds only blanks and comments. restStatement
    // finalises anything else it compiled.
    rc = sqlite3_prepare_v2(db, tail, restSize, &rest, nullptr);
    const StatementPtr restStatement(rest);
    // A rest that fails to compile is reported as a second statement as well.
    if (rc != SQLITE_OK || restStatement)
        throw DatabaseError("a query runs one statement only; found more after: " + sql.toStdString());
    return statement;
}

// Binds the value set for each engine parameter; one without a value binds NULL.
void bindAll(sqlite3* db, sqlite3_stmt* statement, const std::vector<int>& bindOrder,
             const QList<std::optional<SqlValue>>& values)
{
    // Sets every parameter back to NULL, so a value from an earlier use never carries over to an
    // unset parameter.
    sqlite3_clear_bindings(statement);
    // Engine parameter numbers start at 1, so bindOrder[0] is never read.
    for (int i = 1; i < static_cast<int>(bindOrder.size()); ++i) {
        const int index = bindOrder[static_cast<size_t>(i)];
        // -1 marks an engine parameter that matches none of the names, such as a "?". Both this
        // case and an unset value stay NULL.
        if (index < 0 || !values[index])
            continue;
        const int rc = bind(statement, i, *values[index]);
        if (rc != SQLITE_OK)
            throw DatabaseError(engineMessage(db), rc);
    }
}

QVariant columnValue(sqlite3_stmt* statement, int column)
{
    // Converts by the storage class of this row's value: integers become qint64, text is decoded
    // as UTF-8 by byte count, and NULL becomes an invalid QVariant.
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant();
    }
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool isFloatingPoint(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// A number written in C notation, or in the notation of the system's locale.
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // C notation is tried first. "1,5" fails there and is then read in the system locale's
    // notation.
    double number = trimmed.toDouble(&ok);
    if (!ok)
        number = QLocale::system().toDouble(trimmed, &ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}

qint64 truncated(double value)
{
    // Without this guard, NaN, infinities and values beyond the qint64 range would make the cast
    // undefined; they give 0 instead.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    // Truncates toward zero, so -2.7 gives -2.
    return static_cast<qint64>(value);
}

}  // namespace

void CompiledStatementDeleter::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

bool Field::asBool() const
{
    if (isNull())
        return false;
    // Any non-zero number is true, 0.5 included.
    if (isNumber(value_))
        return value_.toDouble() != 0.0;
    // "Yes " is true after trimming; "no", "0" and any other text are false.
    const QString text = asText().trimmed();
    for (const char* truth : {"-1", "1", "true", "yes"}) {
        if (text.compare(QLatin1StringView(truth), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

qint64 Field::asInt() const
{
    if (isNull())
        return 0;
    if (isFloatingPoint(value_))
        return truncated(value_.toDouble());
    if (isNumber(value_))
        return value_.toLongLong();
    bool ok = false;
    const QString text = asText().trimmed();
    // A whole-number text is read as an integer first, so its precision is kept beyond a double's.
    // "3.9" fails here, then parseNumber gives 3.9 and truncated gives 3.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole;
    return truncated(parseNumber(text).value_or(0.0));
}

double Field::asFloat() const
{
    if (isNull())
        return 0.0;
    if (isNumber(value_))
        return value_.toDouble();
    return parseNumber(asText()).value_or(0.0);
}

QString Field::asText() const
{
    if (isNull())
        return {};
    // Gives the fewest digits that read back as the same double, so 0.1 becomes "0.1".
    if (isFloatingPoint(value_))
        return QString::number(value_.toDouble(), 'g', QLocale::FloatingPointShortest);
    // A blob is read as UTF-8 text.
    if (value_.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value_.toByteArray());
    return value_.toString();
}

DateTime Field::asDateTime() const
{
    if (isNull())
        return DateTime();
    if (isNumber(value_))
        return DateTime(value_.toDouble());
    return DateTime::parse(asText()).value_or(DateTime());
}

Query::Query(Connection& connection, QString sql) : connection_(connection)
{
    // Registers with the connection, which calls releaseStatement when it closes.
    connection_.attach(this);
    setSql(sql);
}

Query::~Query()
{
    // Finalises first. Once releaseStatement(true) has cleared attached_, the connection is no
    // longer touched.
    compiled_.reset();
    if (attached_)
        connection_.detach(this);
}

void Query::releaseStatement(bool gone)
{
    compiled_.reset();
    // When gone is true the destructor skips detach, because the connection no longer exists.
    attached_ = attached_ && !gone;
}

void Query::setSql(const QString& sql)
{
    close();
    compiled_.reset();
    sql_ = sql;
    const JetTranslation translation = translateJet(sql);
    sqliteSql_ = translation.sql;
    parameterNames_ = translation.parameters;
    // Gives one unset value per parameter name, so values set for the old text are forgotten.
    values_ = QList<std::optional<SqlValue>>(parameterNames_.size());
}

void Query::close()
{
    columns_.clear();
    rows_.clear();
    // With current_ at 0 and no rows, eof() is true.
    current_ = 0;
    open_ = false;
}

void Query::setParam(const QString& name, const SqlValue& value)
{
    const QStringView wanted = bareName(name);
    for (qsizetype i = 0; i < parameterNames_.size(); ++i) {
        // parameterNames_ holds no two names that differ only in letter case, so the first match
        // is the only one. Every engine parameter with that name maps to this index.
        if (QStringView(parameterNames_[i]).compare(wanted, Qt::CaseInsensitive) == 0) {
            values_[i] = value;
            return;
        }
    }
    throw DatabaseError("the statement has no parameter \"" + name.toStdString() + "\": " + sql_.toStdString());
}

sqlite3_stmt* Query::boundStatement()
{
    // Compiles again when there is no statement, when the connection has opened another file (its
    // generation has changed) or when it is closed. In the last case compile throws "not open".
    if (!compiled_ || compiledGeneration_ != connection_.generation() || !connection_.isOpen()) {
        compiled_.reset();
        compiled_ = compile(connection_, sqliteSql_);
        compiledGeneration_ = connection_.generation();
        // Which of our parameters each engine parameter is, found once per compilation.
        const int count = sqlite3_bind_parameter_count(compiled_.get());
        // Sized count + 1 so that it can be indexed directly by the engine's 1-based parameter
        // numbers.
        bindOrder_.assign(static_cast<size_t>(count) + 1, -1);
        for (int i = 1; i <= count; ++i) {
            const char* engineName = sqlite3_bind_parameter_name(compiled_.get(), i);
            if (!engineName)
                continue;
            const QString bare = bareName(QString::fromUtf8(engineName)).toString();
            for (qsizetype p = 0; p < parameterNames_.size(); ++p) {
                if (parameterNames_[p].compare(bare, Qt::CaseInsensitive) == 0)
                    bindOrder_[static_cast<size_t>(i)] = static_cast<int>(p);
            }
        }
    }
    // Values are bound on every call, reused statement or not, so values set since the last use
    // apply.
    bindAll(connection_.handle(), compiled_.get(), bindOrder_, values_);
    return compiled_.get();
}

void Query::open()
{
    close();
    try {
        sqlite3_stmt* statement = boundStatement();
        const ResetOnExit reset(statement);
        const int columnCount = sqlite3_column_count(statement);
        for (int c = 0; c < columnCount; ++c)
            columns_.append(QString::fromUtf8(sqlite3_column_name(statement, c)));
        int rc = SQLITE_ROW;
        // Every row is copied before the statement is reset, so no read stays open after open
        // returns.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QList<QVariant> row;
            row.reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                row.append(columnValue(statement, c));
            rows_.append(std::move(row));
        }
        // SQLITE_DONE is the only normal end of stepping.
        if (rc != SQLITE_DONE)
            throw DatabaseError(engineMessage(connection_.handle()), rc);
    } catch (const DatabaseError& error) {
        // The failure is reported to the connection before the partial result is dropped and the
        // error is rethrown.
        connection_.noteFailure(error);
        close();
        throw;
    } catch (...) {
        close();
        throw;
    }
    // open_ becomes true only after every row has been read.
    open_ = true;
}

int Query::execute()
{
    close();
    try {
        sqlite3_stmt* statement = boundStatement();
        const ResetOnExit reset(statement);
        int rc = SQLITE_ROW;
        // Any rows the statement produces are thrown away.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE)
            throw DatabaseError(engineMessage(connection_.handle()), rc);
        // A read-only statement returns 0, because sqlite3_changes still counts the last write on
        // the connection.
        return sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes(connection_.handle());
    } catch (const DatabaseError& error) {
        connection_.noteFailure(error);
        throw;
    }
}

Field Query::field(const QString& name) const
{
    for (int c = 0; c < columns_.size(); ++c) {
        // Compares without letter case; when two columns share a name, the first one is used.
        if (columns_[c].compare(name, Qt::CaseInsensitive) == 0)
            return field(c);
    }
    throw DatabaseError("the result has no field \"" + name.toStdString() + "\": " + sql_.toStdString());
}

Field Query::field(int column) const
{
    // The column number is checked before eof, so an unknown column throws even on an empty
    // result.
    if (column < 0 || column >= columns_.size())
        throw DatabaseError("the result has no field number " + std::to_string(column) + ": " + sql_.toStdString());
    // An empty result, or a position past the last row, reads as a null Field.
    if (eof())
        return Field();
    return Field(rows_[current_][column]);
}

}  // namespace keldrin

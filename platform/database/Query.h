#pragma once

#include "platform/database/SqlValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace keldrin {

class Connection;

// Finalises a compiled engine statement (the engine stays out of this header).
struct CompiledStatementDeleter {
    void operator()(sqlite3_stmt* statement) const;
};

// One column value of the current row of a query result. An empty result (no
// row) gives null fields, which read as false, 0, empty text and day zero.
class Field {
public:
    Field() = default;
    explicit Field(QVariant value) : value_(std::move(value)) {}

    bool isNull() const { return !value_.isValid() || value_.isNull(); }
    // Non-zero numbers and the texts "-1", "1", "true", "yes" (any case) are true.
    bool asBool() const;
    qint64 asInt() const;  // numbers truncated; texts parsed, 0 when not a number
    double asFloat() const;  // texts in C notation or the system locale's; 0 when not a number
    QString asText() const;  // numbers in their shortest exact decimal form
    // Numbers are day numbers; texts are parsed with DateTime::parse (day zero
    // when they do not parse).
    DateTime asDateTime() const;
    const QVariant& raw() const { return value_; }

private:
    QVariant value_;
};

// A named query object in the manner of ADO: SQL text in the Jet dialect, named
// parameters (":Name"), close / set parameters / open or execute, again and again.
//
// The Jet text is translated once per SQL text (TOP n, DATE(), Format(),
// square-bracketed names) and run on SQLite. open() reads the whole result into
// memory (a static cursor): no engine statement stays open between calls, so no
// other process is ever blocked by a reader. Parameter and field names compare
// without regard to letter case; a parameter that was never set binds NULL.
// A query runs exactly one statement (text after it other than blanks and
// comments is an error). Every failure throws DatabaseError with the engine's
// message; the query is then closed.
//
// The compiled statement is kept between uses (compiling a write on a table
// with triggers costs far more than running it); it is reset after every use,
// so it holds no lock and no open read, and is compiled again after the
// connection opened another file.
class Query {
public:
    explicit Query(Connection& connection, QString sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);  // closes the query and forgets parameters
    const QString& sql() const { return sql_; }

    // Drops the result; parameters keep their values.
    void close();
    // Sets every parameter of that name (case-insensitive). Throws DatabaseError
    // when the statement has no such parameter.
    void setParam(const QString& name, const SqlValue& value);

    // Runs a select; the current row is the first one.
    void open();
    // Runs a statement without result rows; returns the number of rows changed.
    int execute();

    bool isOpen() const { return open_; }
    bool isEmpty() const { return rows_.isEmpty(); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool eof() const { return current_ >= rows_.size(); }
    void first() { current_ = 0; }
    void next() { ++current_; }

    // A field of the current row. Unknown column names throw DatabaseError; on an
    // empty result or past the last row every known column reads as null.
    Field field(const QString& name) const;
    Field field(int column) const;
    const QStringList& fieldNames() const { return columns_; }

private:
    friend class Connection;

    // The compiled statement with the parameters bound; compiles when needed.
    sqlite3_stmt* boundStatement();
    // The connection closes: the compiled statement goes (a statement left
    // would keep the closed connection, and its hold on the file's companions,
    // alive). `gone`: the connection itself is destroyed.
    void releaseStatement(bool gone);

    Connection& connection_;
    bool attached_ = true;  // the connection still lists this query
    std::unique_ptr<sqlite3_stmt, CompiledStatementDeleter> compiled_;
    quint64 compiledGeneration_ = 0;
    QString sql_;
    QString sqliteSql_;  // sql_ translated once, in setSql
    QStringList parameterNames_;  // the statement's named parameters, distinct without case
    QList<std::optional<SqlValue>> values_;  // the value set for each of them
    std::vector<int> bindOrder_;  // engine parameter number -> index in parameterNames_ (-1: none)
    QStringList columns_;
    QList<QList<QVariant>> rows_;
    qsizetype current_ = 0;
    bool open_ = false;
};

}  // namespace keldrin

#pragma once

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace keldrin::test {

// The events of a guard's event log (the column "event" of guard_events in
// the database at `path`), oldest first; empty when it cannot be read.
inline QStringList guardEventNames(const QString& path)
{
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT event FROM guard_events ORDER BY id", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

}  // namespace keldrin::test

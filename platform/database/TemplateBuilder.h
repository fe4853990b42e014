#pragma once

#include <QString>

namespace keldrin {

class Connection;

// Builds the empty template databases (the profile template sr.dll and the log
// template Log.mdb) from schema scripts.
//
// A time or date text stored into a date-time column becomes a date-time value,
// as Jet does it. SQLite keeps such a text as text, so every column declared
// DATETIME gets two triggers (after insert, after update of the column) that
// rewrite a text of one of these forms to its day number:
//   "h:mm", "hh:mm", "h:mm:ss", "hh:mm:ss"         a time of day on day zero
//   "dd.mm.yyyy" with " hh:nn" or " hh:nn:ss"      a local date and time
//   "yyyy-mm-dd" with " hh:mm" or " hh:mm:ss"      the same in ISO order
// Blanks around the text are ignored. Any other text, an impossible date
// (31.02.2026) or an hour above 23 stays as it was stored. The triggers are
// plain SQL, so writes made by any SQLite tool are converted the same way.
// The day numbers equal those of DateTime::fromCivil for the same fields.

// The SQL text (two CREATE TRIGGER statements) for one date-time column.
QString dateTimeTriggersSql(const QString& table, const QString& column);

// Adds the triggers for every column declared DATETIME (any letter case) in
// every table of the open database. Throws DatabaseError.
void addDateTimeTriggers(Connection& connection);

// Creates the database file `targetPath` from the schema script `schemaSql`
// (plain SQLite statements) and adds the date-time triggers. The file uses
// the rollback journal. An existing file at `targetPath` is replaced only when
// the build succeeds; on failure it throws DatabaseError and leaves no new file.
void buildTemplate(const QString& schemaSql, const QString& targetPath);

}  // namespace keldrin

#pragma once

#include <QString>

namespace keldrin {

// Translates a statement of the Jet dialect into SQLite's: "select top n ..."
// becomes "select ... limit n"; everything inside quoted texts, bracketed names
// and comments is left exactly as it stands. DATE() and Format() are SQL
// functions that Connection registers, so they need no rewriting.
QString jetToSqlite(const QString& jetSql);

// The system's quoting rule for a text literal: the text between single quotes
// with every single quote doubled ("kid's" -> "'kid''s'"). Nothing else in the
// text is special, so the result is safe to put into a statement as a literal.
QString jetQuoted(const QString& text);

// A Jet boolean literal: "-1" or "0".
QString jetBool(bool value);

}  // namespace keldrin

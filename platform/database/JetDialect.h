#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {

// Translates a statement of the Jet dialect into SQLite's: "select top n ..."
// becomes "select ... limit n"; everything inside quoted texts, bracketed names
// and comments is left exactly as it stands. DATE() and Format() are SQL
// functions that Connection registers, so they need no rewriting.
QString jetToSqlite(const QString& jetSql);

// The result of translating one statement: the SQLite text and the names of
// its named parameters (":Name" outside quotes, brackets and comments), without
// the colon, each once in the letter case of its first occurrence.
struct JetTranslation {
    QString sql;
    QStringList parameters;
};

// Translates as jetToSqlite does, and collects the named parameters.
//   - Jet's "double-quoted" text is a string literal: it becomes a single-quoted
//     SQLite literal with its apostrophes doubled;
//   - "select [distinct|all] top n" loses "top n" and its (sub)query gets
//     " limit n" after its last word (before a closing parenthesis, trailing
//     blanks, comments or a semicolon);
//   - a quoted text or a name that never ends is passed on as it stands, and
//     SQLite then reports the syntax error.
JetTranslation translateJet(const QString& jetSql);

// The system's quoting rule for a text literal: the text between single quotes
// with every single quote doubled ("kid's" -> "'kid''s'"). Nothing else in the
// text is special, so the result is safe to put into a statement as a literal.
QString jetQuoted(const QString& text);

// A Jet boolean literal: "-1" or "0".
QString jetBool(bool value);

}  // namespace keldrin

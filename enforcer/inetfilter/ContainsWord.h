#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace keldrin {

// Word characters of the rule search: the letters (general categories Lu, Ll, Lt,
// Lm, Lo) and the decimal digits (Nd). Everything else is a delimiter. Judged per
// UTF-16 code unit.
bool isWordCharacter(QChar c);

// A rule as it is used: leading and trailing characters up to code 32 removed.
QStringView trimRule(QStringView rule);

// `text` up to (not including) its first NUL character.
QStringView textBeforeNul(QStringView text);

// The whole-word, case-insensitive search of one rule in a text, the reference
// definition that the compiled RuleMatcher must agree with:
// - only the part of `text` before its first NUL is searched; an empty text or
//   rule never matches;
// - the rule is upper-cased per character (QChar::toUpper) and compared with the
//   text upper-cased per character;
// - candidate positions are 0 and the start of every later word, except a word
//   that starts at position 1 (the step after a candidate skips the rest of the
//   word and the delimiters that follow, starting one past the candidate);
// - a candidate matches when the rule's characters are all equal there and the
//   character after them is not a word character (or the text ends).
// The rule is used as given (callers trim it with trimRule).
bool ContainsWord(QStringView text, QStringView rule);

}  // namespace keldrin

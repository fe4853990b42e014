#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>

namespace keldrin {

namespace detail {
// Whether each of the first 256 characters is a word character (most searched
// text is read one character per byte, so this answers nearly every call).
extern const std::array<bool, 256> kLatin1WordCharacters;
bool isWordCategory(QChar c);
// QChar::toUpper of each of the first 256 characters.
extern const std::array<char16_t, 256> kLatin1UpperCase;
}  // namespace detail

// The platform's single-character upper case (QChar::toUpper), fast for the
// first 256 characters.
inline char16_t upperCaseOf(QChar c)
{
    return c.unicode() < 256 ? detail::kLatin1UpperCase[c.unicode()] : c.toUpper().unicode();
}

// Word characters of the rule search: the letters (general categories Lu, Ll, Lt,
// Lm, Lo) and the decimal digits (Nd). Everything else is a delimiter. Judged per
// UTF-16 code unit.
inline bool isWordCharacter(QChar c)
{
    return c.unicode() < 256 ? detail::kLatin1WordCharacters[c.unicode()] : detail::isWordCategory(c);
}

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

#pragma once

#include <QString>

#include <optional>

namespace keldrin {

// Text helpers both programs use. Every search is exact, with letter case.
// An empty separator or pattern never occurs in a text.

// The part of `text` before the first occurrence of `separator`; the whole text
// when the separator does not occur.
QString TextBefore(const QString& separator, const QString& text);

// The part of `text` after the first occurrence of `separator`; the empty text
// when the separator does not occur.
QString TextAfter(const QString& separator, const QString& text);

// `text` with every occurrence of `pattern` replaced by `replacement`, scanning
// left to right and resuming after each replacement, so inserted text is never
// searched again. An empty pattern leaves the text unchanged.
QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement);

// A non-negative decimal integer made only of the digits 0-9: no sign, no
// blanks, not empty. nullopt for anything else, or when the value exceeds the
// range of int.
std::optional<int> parseDecimalDigits(QStringView text);

}  // namespace keldrin

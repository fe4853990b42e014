/*
 * Exact, case-sensitive text helpers: splitting a text at the first separator, replacing every
 * match, and strict parsing of unsigned decimal digits. TimeText and WeeklyTotal build on the
 * split and parse functions.
 */
#include "shared/TextHelpers.h"

#include <limits>

namespace keldrin {

namespace {

qsizetype findSeparator(const QString& separator, const QString& text)
{
    // QString::indexOf finds an empty needle at position 0, so this check is what keeps an empty
    // separator from ever occurring.
    return separator.isEmpty() ? -1 : text.indexOf(separator, 0, Qt::CaseSensitive);
}

}  // namespace

QString TextBefore(const QString& separator, const QString& text)
{
    const qsizetype at = findSeparator(separator, text);
    return at < 0 ? text : text.left(at);
}

QString TextAfter(const QString& separator, const QString& text)
{
    const qsizetype at = findSeparator(separator, text);
    return at < 0 ? QString() : text.mid(at + separator.size());
}

QString ReplaceAllText(const QString& text, const QString& pattern, const QString& replacement)
{
    // Qt does not search inserted text again; an empty pattern would match
    // between every two characters.
    return pattern.isEmpty() ? text : QString(text).replace(pattern, replacement, Qt::CaseSensitive);
}

std::optional<int> parseDecimalDigits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The check runs after every digit, so the value stays below ten times INT_MAX plus 9 and
        // fits in qint64. "2147483648" fails here, while leading zeros pass ("007" -> 7).
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace keldrin

/*
 * Provides the reference whole-word, case-insensitive rule search and its helpers. Latin-1 tables,
 * built once during static initialisation, answer the word-character and upper-case questions for
 * codes below 256. ContainsWord cuts the text at its first NUL, upper-cases the rule once, and
 * then tries the rule only at word starts.
 */
#include "shared/webfilter/ContainsWord.h"

namespace keldrin {

namespace detail {

bool isWordCategory(QChar c)
{
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// Each table is filled by a lambda called immediately, so it is complete before any lookup.
const std::array<bool, 256> kLatin1WordCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = isWordCategory(QChar(c));
    return table;
}();

const std::array<char16_t, 256> kLatin1UpperCase = [] {
    std::array<char16_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = QChar(c).toUpper().unicode();
    return table;
}();

}  // namespace detail

QStringView trimRule(QStringView rule)
{
    qsizetype begin = 0;
    qsizetype end = rule.size();
    // Spaces and every control character at either end are removed; a rule made only of them
    // becomes empty.
    while (begin < end && rule[begin].unicode() <= 32)
        ++begin;
    while (end > begin && rule[end - 1].unicode() <= 32)
        --end;
    return rule.mid(begin, end - begin);
}

QStringView textBeforeNul(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.first(nul);
}

bool ContainsWord(QStringView fullText, QStringView rule)
{
    const QStringView text = textBeforeNul(fullText);
    const qsizetype n = text.size();
    const qsizetype l = rule.size();
    if (n == 0 || l == 0 || l > n)
        return false;
    QString upperRule(l, Qt::Uninitialized);
    for (qsizetype i = 0; i < l; ++i)
        upperRule[i] = rule[i].toUpper();

    const qsizetype last = n - l;
    qsizetype p = 0;
    while (p <= last) {
        qsizetype i = 0;
        while (i < l && text[p + i].toUpper() == upperRule[i])
            ++i;
        // The character after the match must be a delimiter, so rule "de" does not match inside
        // "def".
        if (i == l && (p + l == n || !isWordCharacter(text[p + l])))
            return true;
        // Example: in "abc def", position 0 fails, p moves to 1, skips "bc" to 3, then the space
        // to 4, where "def" is tried.
        ++p;
        while (p < n && isWordCharacter(text[p]))
            ++p;
        while (p < n && !isWordCharacter(text[p]))
            ++p;
    }
    return false;
}

}  // namespace keldrin

/*
 * Checks small text helpers. TextBefore and TextAfter split at the first case-sensitive occurrence
 * of a separator. ReplaceAllText replaces every occurrence in one left-to-right pass.
 * parseDecimalDigits reads an int only from ASCII digits that fit in its range. Each table row
 * names the edge case it pins down.
 */
#include "shared/TextHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace keldrin {
namespace {

// One row of the split table: the separator and text given, and the expected parts before and
// after the separator.
struct SplitCase {
    const char* name;
    QString separator;
    QString text;
    QString before;
    QString after;
};

TEST(TextHelpers, TextBeforeAndAfterSplitAtTheFirstExactOccurrence)
{
    const SplitCase cases[] = {
        {"first of several", "=", "a=b=c", "a", "b=c"},
        {"absent", "=", "abc", "abc", ""},
        {"at the end", "=", "abc=", "abc", ""},
        {"at the start", "=", "=abc", "", "abc"},
        {"letter case counts", "X", "axbXc", "axb", "c"},
        {"longer separator", "::", "a:b::c", "a:b", "c"},
        {"empty separator never occurs", "", "abc", "abc", ""},
        {"empty text", "=", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // When the separator is absent or empty, TextBefore returns the whole text and TextAfter
        // returns nothing. For example, "abc" and "abc=" split alike, so the parts cannot rebuild
        // the text.
        EXPECT_EQ(TextBefore(c.separator, c.text), c.before);
        EXPECT_EQ(TextAfter(c.separator, c.text), c.after);
    }
}

TEST(TextHelpers, ReplaceAllTextScansLeftToRightWithoutRescanningInsertedText)
{
    const struct {
        const char* name;
        QString text, pattern, replacement, expected;
    } cases[] = {
        {"every occurrence", "abcabc", "bc", "X", "aXaX"},
        {"replacement contains the pattern", "aaa", "a", "aa", "aaaaaa"},
        {"resumes after each replacement", "aaaa", "aa", "a", "aa"},
        {"overlapping occurrences", "aaa", "aa", "b", "ba"},
        {"letter case counts", "aAa", "A", "-", "a-a"},
        {"removal", "a;b;", ";", "", "ab"},
        {"absent pattern", "xyz", "q", "r", "xyz"},
        {"empty pattern changes nothing", "xyz", "", "r", "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked example: with "aaa", "aa" and "b", the match at 0 is replaced and the scan
        // resumes at index 2, where only "a" is left, giving "ba". Text that was just inserted is
        // never searched again, so "aaa" with "a" to "aa" ends after three replacements.
        EXPECT_EQ(ReplaceAllText(c.text, c.pattern, c.replacement), c.expected);
    }
}

TEST(TextHelpers, ParseDecimalDigitsAcceptsPlainDigitsWithinIntOnly)
{
    const struct {
        QString text;
        std::optional<int> expected;
    } cases[] = {
        {"0", 0},
        {"0042", 42},
        {"2147483647", std::numeric_limits<int>::max()},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1a", std::nullopt},
        {QString::fromUtf8("\u0661"), std::nullopt},  // a non-ASCII digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // "2147483647" is the largest int and is accepted. One more is refused rather than
        // wrapped. Leading zeros are allowed, but signs, blanks and non-ASCII digits are not.
        EXPECT_EQ(parseDecimalDigits(c.text), c.expected);
    }
}

}  // namespace
}  // namespace keldrin

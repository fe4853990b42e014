// The whole-word rule search, host normalisation and the site rule, and the
// compiled matcher checked against the direct search on random inputs.

#include "shared/TextHelpers.h"
#include "shared/webfilter/CheckRules.h"
#include "shared/webfilter/ContainsWord.h"
#include "shared/webfilter/HostRules.h"
#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleMatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace keldrin {
namespace {

struct WordCase {
    const char* name;
    QString text;
    QString rule;
    bool expected;
};

// Builds a string with a NUL between two parts. A char16_t literal read by fromUtf16 without a
// length stops at its first NUL, so the NUL cannot be written inside one literal.
QString withNul(const char16_t* before, const char16_t* after)
{
    return QString::fromUtf16(before) + QChar(u'\0') + QString::fromUtf16(after);
}

TEST(ContainsWordTest, WorkedExamplesAndEdges)
{
    // The rows fix the search's edge behaviour as the code has it. A word at index 0 or 2 is
    // found, but one starting at index 1 is not. A rule starting with a delimiter is found only at
    // index 0. Digits and non-ASCII letters continue a word, while a combining mark ends one. Text
    // after a NUL is not searched.
    const WordCase cases[] = {
        {"delimitedByDotAndDash", "GET http://www.casino-royal.test/", "casino", true},
        {"followedByLetter", "GET http://www.casinos.test/", "casino", false},
        {"ruleCaseIgnored", "GET http://CASINO.test/", "Casino", true},
        {"textCaseIgnored", "x casino", "CASINO", true},
        {"wordAtPositionOneNeverCandidate", " casino", "casino", false},
        {"wordAtPositionTwo", "  casino", "casino", true},
        {"wordAfterFirstWord", "x casino", "casino", true},
        {"atPositionZero", "casino", "casino", true},
        {"hostWord", "GET http://poker.test/", "poker", true},
        {"pathWord", "GET http://a.test/poker/", "poker", true},
        {"prefixOfLongerWord", "GET http://pokerstars.test/", "poker", false},
        {"insideWord", "GET http://videopoker.test/", "poker", false},
        {"phrase", "win free bets now", "free bets", true},
        {"phraseFollowedByLetter", "win free betsy", "free bets", false},
        {"phraseWithOtherDelimiter", "win free-bets now", "free bets", false},
        {"ruleStartingWithDelimiterAtZero", "-casino x", "-casino", true},
        {"ruleStartingWithDelimiterLater", "a -casino", "-casino", false},
        {"digitsAreWordCharacters", "age 18+", "18", true},
        {"digitsContinueWord", "age 180", "18", false},
        {"nonAsciiLetterUpperCased", QString::fromUtf16(u"kein Öl hier"), QString::fromUtf16(u"öl"), true},
        {"nonAsciiLetterContinuesWord", QString::fromUtf16(u"kein Ölig"), QString::fromUtf16(u"öl"), false},
        {"modifierLetterIsWordCharacter", QString::fromUtf16(u"x casino\u02B0"), "casino", false},
        {"otherLetterIsWordCharacter", QString::fromUtf16(u"x casino\u05D0"), "casino", false},
        {"combiningMarkIsDelimiter", QString::fromUtf16(u"x casino\u0301"), "casino", true},
        {"textEndsAtNul", withNul(u"abc", u" casino"), "casino", false},
        {"matchBeforeNul", withNul(u"x casino", u"abc"), "casino", true},
        {"emptyRule", "casino", "", false},
        {"emptyText", "", "casino", false},
        {"ruleLongerThanText", "casi", "casino", false},
    };
    // Each row's name is streamed into the failure message, so a failing row can be identified.
    for (const WordCase& c : cases)
        EXPECT_EQ(ContainsWord(c.text, c.rule), c.expected) << c.name;
}

TEST(ContainsWordTest, RulesAreTrimmedOfControlsAndBlanks)
{
    // Blanks and controls are stripped from both ends only; a rule made of nothing else becomes an
    // empty view, and the inner blank of a phrase is kept.
    EXPECT_EQ(trimRule(u"  \tcasino \t\r"), QStringView(u"casino"));
    EXPECT_EQ(trimRule(u" \x01 "), QStringView());
    EXPECT_EQ(trimRule(u"free bets"), QStringView(u"free bets"));
}

TEST(NormalizeHostTest, RemovesOnlyTheLeadingSchemeAndWwwAndTheTrailingSlashAndDot)
{
    const std::pair<QString, QString> cases[] = {
        {"www.shop.test", "shop.test"},
        {"WWW.Shop.TEST.", "shop.test"},
        {"http://www.shop.test", "shop.test"},
        {"https://shop.test/", "shop.test"},
        {"shop.test/path", "shop.test/path"},
        {" shop.test\t", "shop.test"},
        {"gadget.test", "gadget.test"},
        {"getshop.test", "getshop.test"},
        {"sgethop.test", "sgethop.test"},
        {"shop.www.test", "shop.www.test"},
        {"wwwshop.test", "wwwshop.test"},
        {"www", "www"},
        {"GET", "get"},
        {QString::fromUtf16(u"müller.test"), "xn--mller-kva.test"},
        {QString::fromUtf16(u"www.MÜLLER.test"), "xn--mller-kva.test"},
        {"xn--mller-kva.test", "xn--mller-kva.test"},
        {"", ""},
    };
    for (const auto& [host, expected] : cases)
        EXPECT_EQ(NormalizeHost(host), expected) << host.toStdString();
}

// One site-mode row: whether only listed sites pass, the list, the host checked, and the string
// CheckRules must return ("Y" or empty).
struct SiteCase {
    const char* name;
    bool allowOnlySites;
    QStringList sites;
    QString host;
    QString expected;
};

TEST(CheckRulesTest, SiteModeComparesNormalisedHostsAndRuleWords)
{
    // One rule word, so the last row can show that a host containing a rule word yields "Y" even
    // when it is not listed.
    const RuleMatcher rules(QStringList{QStringLiteral("casino")});
    // Besides normalisation on both sides, the rows pin down that an item of two characters never
    // matches while three does. They also show that an item normalising to nothing does not match
    // an empty host.
    const SiteCase cases[] = {
        {"plainItemMatchesWwwHost", true, {"shop.test"}, "www.shop.test", "Y"},
        {"otherHostFails", true, {"shop.test"}, "other.test", ""},
        {"wwwItemMatchesItsSite", true, {"www.shop.test"}, "www.shop.test", "Y"},
        {"wwwItemMatchesBareHost", true, {"www.shop.test"}, "shop.test", "Y"},
        {"itemWithGetMatchesItsSite", true, {"gadget.test"}, "gadget.test", "Y"},
        {"getBeforeTheSiteIsAnotherSite", true, {"shop.test"}, "getshop.test", ""},
        {"getInsideTheSiteIsAnotherSite", true, {"shop.test"}, "sgethop.test", ""},
        {"wwwInsideTheSiteIsAnotherSite", true, {"shop.test"}, "shop.www.test", ""},
        {"trailingDotIsTheSameSite", true, {"shop.test"}, "shop.test.", "Y"},
        {"internationalItemMatchesItsAsciiForm", true, {QString::fromUtf16(u"müller.test")}, "xn--mller-kva.test", "Y"},
        {"asciiItemMatchesTheInternationalForm", true, {"xn--mller-kva.test"}, QString::fromUtf16(u"Müller.test"), "Y"},
        {"internationalItemIsNotItsAsciiLookAlike", true, {QString::fromUtf16(u"müller.test")}, "muller.test", ""},
        {"upperCaseItem", true, {"SHOP.test"}, "shop.test", "Y"},
        {"twoCharacterItemNeverMatches", true, {"ab"}, "ab", ""},
        {"threeCharacterItemMatches", true, {"abc"}, "abc", "Y"},
        {"itemNormalisingToNothingNeverMatchesEmptyHost", true, {"www.", ""}, "", ""},
        {"siteCheckOff", false, {"shop.test"}, "shop.test", ""},
        {"ruleWordPassesSiteMode", true, {"shop.test"}, "www.casino.test", "Y"},
    };
    for (const SiteCase& c : cases)
        EXPECT_EQ(CheckRules(c.host, kSiteMode, c.allowOnlySites, AllowedSites(c.sites), rules), c.expected) << c.name;
    // Plain mode never consults the sites.
    EXPECT_EQ(
        CheckRules(QStringLiteral("shop.test"), QString(), true, AllowedSites({QStringLiteral("shop.test")}), rules),
        QString());
}

// Characters chosen to hit every branch: letters of each word category, digits,
// delimiters, controls, NUL, and characters whose upper case changes category
// or is shared (U+0345 is a mark that upper-cases to a letter, like U+03B9).
const char16_t kAlphabet[] = u"aAbB1 -.\t\u00F6\u00D6\u00DF\u02B0\u05D0\u0301\u0345\u03B9\u0399\u01C5\u01C6";
// sizeof counts the literal's terminating NUL as well, so one is taken off; a literal of three
// characters has sizeof equal to four char16_t.
constexpr std::size_t kAlphabetSize = sizeof(kAlphabet) / sizeof(char16_t) - 1;

// Draws a length from 0 to maxLength and then that many characters. With allowNul the pick range
// grows by one, and the extra index kAlphabetSize becomes a NUL character. Without it, NUL never
// appears.
QString randomText(std::mt19937& random, int maxLength, bool allowNul)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabetSize - 1 + (allowNul ? 1 : 0));
    QString text;
    for (int i = length(random); i > 0; --i) {
        const std::size_t k = pick(random);
        text += k == kAlphabetSize ? QChar(u'\0') : QChar(kAlphabet[k]);
    }
    return text;
}

// The reference search that the compiled matcher must agree with: each rule is trimmed as the
// matcher does, then searched on its own. An empty rule list gives false.
bool directSearch(const QString& text, const QStringList& rules)
{
    return std::any_of(rules.cbegin(), rules.cend(),
                       [&text](const QString& rule) { return ContainsWord(text, trimRule(rule)); });
}

TEST(RuleMatcherTest, AgreesWithDirectSearchOnRandomTextsAndRules)
{
    // A fixed seed, so a failing text and rule set repeat on every run.
    std::mt19937 random(20260302);
    std::uniform_int_distribution<int> ruleCount(0, 6);
    // Values 0 to 2, so about one rule in three is cut from the text.
    std::uniform_int_distribution<int> coin(0, 2);
    int positives = 0;
    constexpr int kTrials = 60000;
    for (int trial = 0; trial < kTrials; ++trial) {
        const QString text = randomText(random, 16, true);
        QStringList rules;
        for (int i = ruleCount(random); i > 0; --i) {
            // The empty check is needed because the start range 0 to size - 1 would be invalid for
            // an empty text.
            if (coin(random) == 0 && !text.isEmpty()) {
                // A piece of the text itself, so matches are common.
                std::uniform_int_distribution<qsizetype> from(0, text.size() - 1);
                const qsizetype start = from(random);
                // The length range keeps the slice inside the text: with size 10 and start 7 it is
                // 1 to 3.
                std::uniform_int_distribution<qsizetype> length(1, text.size() - start);
                rules.append(text.mid(start, length(random)));
            } else {
                rules.append(randomText(random, 4, false));
            }
        }
        const bool expected = directSearch(text, rules);
        positives += expected ? 1 : 0;
        // A new matcher is compiled for every trial; ASSERT stops at the first disagreement so the
        // printed pair is the first failing one.
        ASSERT_EQ(RuleMatcher(rules).matches(text), expected)
            << "text: " << text.toStdString() << " rules: " << rules.join(QLatin1Char('|')).toStdString();
    }
    // Both outcomes must be common: with 60000 trials, between 6000 and 54000 positives.
    EXPECT_GT(positives, kTrials / 10);
    EXPECT_LT(positives, kTrials * 9 / 10);
}

// One matcher compiled from 3000 rules is reused for 3000 texts, so a large compiled rule set is
// compared rather than many small ones.
TEST(RuleMatcherTest, AgreesWithDirectSearchOverOneLargeRuleSet)
{
    std::mt19937 random(7);
    QStringList rules;
    for (int i = 0; i < 3000; ++i)
        rules.append(randomText(random, 5, false));
    const RuleMatcher matcher(rules);
    for (int trial = 0; trial < 3000; ++trial) {
        const QString text = randomText(random, 40, true);
        ASSERT_EQ(matcher.matches(text), directSearch(text, rules)) << text.toStdString();
    }
}

TEST(RuleMatcherTest, ByteSearchAgreesWithDirectSearchOnLatin1Texts)
{
    // Bytes of every kind: ASCII letters and digits, delimiters, NUL, and the
    // upper half (letters such as "\xF6", the sign "\xB5" and "\xFF" whose upper
    // case lies beyond 255, and non-letters such as "\xA0").
    const QByteArray alphabet("aAbBz19 -.\t\0\xB5\xC0\xD7\xDF\xF6\xFF\xA0", 19);
    std::mt19937 random(1882);
    std::uniform_int_distribution<int> length(0, 18);
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    // The length is drawn from 0 to 18 and folded into 0 to maxLength by the remainder. For
    // maxLength 4, a draw of 18 gives 18 % 5 = 3 bytes.
    const auto randomBytes = [&](int maxLength) {
        QByteArray bytes;
        for (int i = length(random) % (maxLength + 1); i > 0; --i)
            bytes.append(alphabet[pick(random)]);
        return bytes;
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const QByteArray text = randomBytes(18);
        QStringList rules;
        // Trials cycle through zero to three rules.
        for (int i = trial % 4; i > 0; --i)
            rules.append(QString::fromLatin1(i == 1 && text.size() > 2 ? text.mid(1, 2) : randomBytes(4)));
        const RuleMatcher matcher(rules);
        // The text is printed in hex because it may hold NUL and bytes above 127.
        ASSERT_EQ(matcher.matchesLatin1(text), directSearch(QString::fromLatin1(text), rules))
            << "text: " << text.toHex().toStdString();
    }
}

// The byte search on long texts (many 64-byte blocks, words across block
// borders, hostile runs) against the direct search, with several lists: each
// row makes texts and rules of one kind.
struct ByteScanCase {
    // Printed by PrintTo and used as the instance's test name, so it must be a valid test-name
    // suffix.
    const char* name;
    // Appends one random text of this kind.
    std::function<QByteArray(std::mt19937&)> text;
    // Words the rules are made of (pieces of the text are added).
    QByteArray ruleAlphabet;
    // Upper bound of the random rule length drawn for this row.
    int maxRuleLength;
};

// Found by GoogleTest through argument-dependent lookup, so a failing parameter is shown by its
// name instead of its raw bytes.
void PrintTo(const ByteScanCase& c, std::ostream* os)
{
    *os << c.name;
}

class ByteScanTest : public ::testing::TestWithParam<ByteScanCase> {};

// Exactly length bytes drawn from alphabet, which must not be empty for the pick range to be
// valid.
QByteArray randomBytes(std::mt19937& random, const QByteArray& alphabet, int length)
{
    std::uniform_int_distribution<qsizetype> pick(0, alphabet.size() - 1);
    QByteArray bytes;
    for (int i = 0; i < length; ++i)
        bytes.append(alphabet[pick(random)]);
    return bytes;
}

// One or two whole words of `text` from a random word start, at times one
// letter short; empty when the text has no word.
QByteArray wordsOf(const QByteArray& text, std::mt19937& random)
{
    // The byte is cast to uchar before becoming a QChar, so bytes above 127 are read as their
    // Latin-1 code point rather than a sign-extended negative char.
    const auto word = [&text](qsizetype i) { return isWordCharacter(QChar(static_cast<uchar>(text[i]))); };
    // A start is a word character at the beginning or after a non-word character.
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (word(i) && (i == 0 || !word(i - 1)))
            starts.push_back(i);
    }
    if (starts.empty())
        return {};
    const qsizetype start = starts[std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(random)];
    qsizetype end = start;
    // Each round skips delimiters and then a word. The first round starts on a word, so it skips
    // none: in "ab cd" from 0, one word ends at 2 and two words end at 5.
    for (int words = std::uniform_int_distribution<int>(1, 2)(random); words > 0; --words) {
        while (end < text.size() && !word(end))
            ++end;
        while (end < text.size() && word(end))
            ++end;
    }
    // One time in three the last byte is dropped, giving a near miss such as "casin" from "casino"
    // that usually fails as a whole word.
    if (std::uniform_int_distribution<int>(0, 2)(random) == 0 && end - start > 1)
        --end;
    return text.mid(start, end - start);
}

TEST_P(ByteScanTest, AgreesWithDirectSearch)
{
    const ByteScanCase& c = GetParam();
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> ruleLength(1, c.maxRuleLength);
    // Each rule is put into one of the four lists at random.
    std::uniform_int_distribution<int> listOf(0, 3);
    int positives = 0;
    constexpr int kTrials = 400;
    for (int trial = 0; trial < kTrials; ++trial) {
        const QByteArray text = c.text(random);
        std::array<QStringList, 4> lists;
        // Trials cycle through zero to six rules; an empty rule can come from wordsOf and never
        // matches.
        for (int i = trial % 7; i > 0; --i) {
            QByteArray rule;
            if (i % 2 == 0) {  // words of the text, or nearly: matches are common
                rule = wordsOf(text, random);
            } else {
                rule = randomBytes(random, c.ruleAlphabet, ruleLength(random));
            }
            lists[static_cast<std::size_t>(listOf(random))].append(QString::fromLatin1(rule));
        }
        const QString wide = QString::fromLatin1(text);
        QStringList all;
        // The index of the first list whose rules the direct search finds, or -1; the matcher's
        // hit must name this list.
        int lowestList = -1;
        for (std::size_t list = 0; list < lists.size(); ++list) {
            all += lists[list];
            if (lowestList < 0 && directSearch(wide, lists[list]))
                lowestList = static_cast<int>(list);
        }
        const RuleMatcher matcher(lists);
        const bool expected = lowestList >= 0;
        positives += expected ? 1 : 0;
        // Every failure below carries the text in hex and all rules joined by '|'.
        SCOPED_TRACE("text: " + text.toHex().toStdString() + " rules: " + all.join(QLatin1Char('|')).toStdString());
        ASSERT_EQ(matcher.matchesLatin1(text), expected);
        const std::optional<RuleHit> hit = matcher.findLatin1(text);
        ASSERT_EQ(hit.has_value(), expected);
        if (hit) {
            // The hit must name the lowest matching list and one of that list's rules as trimmed,
            // and that rule must really occur as a whole word.
            EXPECT_EQ(hit->list, lowestList);
            const QStringList& list = lists[static_cast<std::size_t>(hit->list)];
            EXPECT_TRUE(std::any_of(list.cbegin(), list.cend(),
                                    [&hit](const QString& rule) { return trimRule(rule) == hit->rule; }));
            EXPECT_TRUE(ContainsWord(wide, hit->rule));
        }
        // rulesMatchBeforeHttp is compared with the direct search over the rules of all lists on
        // TextBefore("HTTP", text), so list order plays no part here.
        ASSERT_EQ(rulesMatchBeforeHttp(matcher, text), directSearch(TextBefore(QStringLiteral("HTTP"), wide), all));
    }
    EXPECT_GT(positives, kTrials / 10);
    EXPECT_LT(positives, kTrials * 9 / 10);
}

// Both byte sets feed the last row's texts, and part of them its rule alphabet.
const QByteArray kLatin1Letters("aAbBz19\xB5\xC0\xDF\xE0\xF6\xFF", 13);
const QByteArray kLatin1Delimiters(" -.\t\n<>/\xA0\xD7\xF7", 11);

// The last argument names each instance by its row, so failures read as
// Table/ByteScanTest.AgreesWithDirectSearch/<name>.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteScanTest,
    ::testing::Values(
        // Lines of a page, a few hundred bytes to some KiB.
        ByteScanCase{"htmlLines",
                     [](std::mt19937& random) {
                         static const char* const words[] = {"lorem", "ipsum", "dolor", "casino", "Casinos", "poker",
                                                             "free",  "bets",  "p",     "a",      "line"};
                         std::uniform_int_distribution<int> pick(0, 10);
                         // Texts have 20 to 600 words, and every seventh word is followed by a
                         // paragraph break instead of a blank.
                         std::uniform_int_distribution<int> count(20, 600);
                         QByteArray text;
                         for (int i = count(random); i > 0; --i)
                             text += QByteArray(words[pick(random)]) + (i % 7 == 0 ? "</p>\n<p>" : " ");
                         return text;
                     },
                     "abcdefgilmnoprstuCASINO ", 8},
        // Words of every length, so that words begin, end and run across the
        // 64-byte blocks at every offset.
        ByteScanCase{"wordsAcrossBlocks",
                     [](std::mt19937& random) {
                         // Words of 1 to 90 bytes exceed one 64-byte block, so word edges fall at
                         // every offset.
                         std::uniform_int_distribution<int> length(1, 90);
                         std::uniform_int_distribution<int> words(1, 12);
                         QByteArray text;
                         for (int i = words(random); i > 0; --i)
                             text +=
                                 randomBytes(random, "abAB", length(random)) + randomBytes(random, " -.", 1 + i % 3);
                         return text;
                     },
                     "abAB -", 6},
        // Long runs of one letter and rules that follow them almost to the end.
        ByteScanCase{"hostileRuns",
                     [](std::mt19937& random) {
                         std::uniform_int_distribution<int> length(1, 200);
                         QByteArray text;
                         for (int i = 0; i < 4; ++i)
                             text += QByteArray(length(random), 'a') + (i % 2 ? "z " : "y-");
                         return text;
                     },
                     "aaaaaaaaaaaaaaaz y-", 40},
        // Every kind of byte, NUL and "HTTP" included, and rules of one to three.
        ByteScanCase{"latin1AndCuts",
                     [](std::mt19937& random) {
                         std::uniform_int_distribution<int> length(0, 300);
                         QByteArray text = randomBytes(random, kLatin1Letters + kLatin1Delimiters, length(random));
                         std::uniform_int_distribution<int> cut(0, 9);
                         // One text in ten gets a NUL in the middle, so the byte search must stop
                         // there like the direct search. Another one in ten gets "HTTP" at a third
                         // of its length for the before-HTTP check. The rest are left unchanged.
                         const int where = cut(random);
                         if (where == 0 && !text.isEmpty())
                             text[text.size() / 2] = '\0';
                         else if (where == 1)
                             text.insert(text.size() / 3, "HTTP");
                         return text;
                     },
                     kLatin1Letters + " -\xA0\xD7", 3}),
    [](const ::testing::TestParamInfo<ByteScanCase>& info) { return std::string(info.param.name); });

// The rows give the order of a find. The lowest list wins over an earlier position. Within a list
// the earliest position wins, and the shorter rule wins at the same place. A rule in two lists is
// credited to the first with its own spelling. The reported rule is the trimmed one.
TEST(RuleMatcherTest, FindNamesTheRuleOfTheLowestList)
{
    struct Case {
        const char* name;
        std::vector<QStringList> lists;
        QString text;
        std::optional<RuleHit> expected;
    };
    const Case cases[] = {
        {"lowerListWinsOverEarlierWord", {{"poker"}, {"casino"}}, "casino poker", RuleHit{0, "poker"}},
        {"earliestWordWithinOneList", {{}, {"poker", "casino"}}, "casino poker", RuleHit{1, "casino"}},
        {"shorterOfTwoAtOnePlace", {{"free bets", "free"}}, "free bets", RuleHit{0, "free"}},
        {"ruleInTwoListsCountsForTheFirstList", {{}, {"Casino"}, {"casino"}}, "CASINO", RuleHit{1, "Casino"}},
        {"trimmedAsUsed", {{" casino\t"}}, "x casino", RuleHit{0, "casino"}},
        {"noHit", {{"casino"}}, "casinos", std::nullopt},
    };
    for (const Case& c : cases) {
        const RuleMatcher matcher(c.lists);
        // The texts are ASCII, so toLatin1 loses nothing, and the text and byte searches must
        // return the same hit.
        EXPECT_EQ(matcher.find(c.text), c.expected) << c.name;
        EXPECT_EQ(matcher.findLatin1(c.text.toLatin1()), c.expected) << c.name;
    }
}

TEST(RuleMatcherTest, EmptyAndBlankRulesNeverMatch)
{
    // Both rules trim to nothing, so the compiled matcher holds no rule at all.
    const RuleMatcher matcher(QStringList{QString(), QStringLiteral(" \t")});
    EXPECT_TRUE(matcher.isEmpty());
    EXPECT_FALSE(matcher.matches(u"anything at all"));
}

}  // namespace
}  // namespace keldrin

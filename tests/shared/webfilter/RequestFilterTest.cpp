// The filter's decision on the facts of one request, without listeners or logs.

#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/CheckRules.h"
#include "shared/webfilter/ReadableAddress.h"
#include "shared/webfilter/RuleMatcher.h"

#include <gtest/gtest.h>

#include <optional>

namespace keldrin {
namespace {

// One request's facts and the filter settings, with the result each check is expected to give.
// usedMB empty means no traffic figure is known.
struct DecisionCase {
    const char* name;
    bool trafficLimitOn;
    double limitMB;
    std::optional<double> usedMB;
    bool allowOnlySites;
    QStringList sites;
    const char* host;
    const char* requestLine;
    bool traffic, sites2, content;  // the checks expected to block
};

TEST(RequestFilterTest, EachCheckBlocksOnItsOwnAndAllRun)
{
    // The config stores only a pointer to this matcher, so it must outlive every judgeRequest call
    // in the loop.
    const RuleMatcher rules(QStringList{QStringLiteral("casino")});
    // The empty entry is not counted as a site. The EmptyListDoesNotRun case shows that a list
    // holding only an empty entry turns the sites check off.
    const QStringList shop{QStringLiteral("shop.test"), QString()};
    const DecisionCase cases[] = {
        {"NothingOn",
         false,
         0,
         std::nullopt,
         false,
         {},
         "any.test",
         "GET http://any.test/ HTTP/1.1",
         false,
         false,
         false},
        {"TrafficAtTheLimit", true, 100, 100.0, false, {}, "a.test", "GET http://a.test/ HTTP/1.1", true, false, false},
        {"TrafficBelowTheLimit",
         true,
         100,
         99.9,
         false,
         {},
         "a.test",
         "GET http://a.test/ HTTP/1.1",
         false,
         false,
         false},
        {"NoFigureBlocks",
         true,
         100,
         std::nullopt,
         false,
         {},
         "a.test",
         "GET http://a.test/ HTTP/1.1",
         true,
         false,
         false},
        {"AllowedSiteWithWww", false, 0, std::nullopt, true, shop, "www.shop.test",
         "GET http://www.shop.test/ HTTP/1.1", false, false, false},
        {"OtherSite", false, 0, std::nullopt, true, shop, "other.test", "GET http://other.test/ HTTP/1.1", false, true,
         false},
        {"SitesOffWithList", false, 0, std::nullopt, false, shop, "other.test", "GET http://other.test/ HTTP/1.1",
         false, false, false},
        {"EmptyListDoesNotRun",
         false,
         0,
         std::nullopt,
         true,
         {QString()},
         "other.test",
         "GET http://other.test/ HTTP/1.1",
         false,
         false,
         false},
        {"RuleWordPassesSitesButBlocksContent", false, 0, std::nullopt, true, shop, "casino.test",
         "GET http://casino.test/ HTTP/1.1", false, false, true},
        {"EveryCheckAtOnce", true, 1, 5.0, true, shop, "www.casino-royal.test",
         "GET http://www.casino-royal.test/ HTTP/1.1", true, false, true},
        {"HttpInTheQueryHidesNothing",
         false,
         0,
         std::nullopt,
         false,
         {},
         "a.test",
         "GET http://a.test/?a=HTTP&q=casino HTTP/1.1",
         false,
         false,
         true},
        {"UpperCaseScheme",
         false,
         0,
         std::nullopt,
         false,
         {},
         "casino.test",
         "GET HTTP://casino.test/ HTTP/1.1",
         false,
         false,
         true},
        {"HttpAsUserInfo",
         false,
         0,
         std::nullopt,
         false,
         {},
         "casino.test",
         "GET http://HTTP@casino.test/ HTTP/1.1",
         false,
         false,
         true},
        {"RuleInTheProtocolVersionIsNotSearched",
         false,
         0,
         std::nullopt,
         false,
         {},
         "a.test",
         "GET http://a.test/ casino/1.1\r\n",
         false,
         false,
         false},
        {"RuleInAHeaderLineIsNotSearched",
         false,
         0,
         std::nullopt,
         false,
         {},
         "a.test",
         "GET http://a.test/ HTTP/1.1\r\nReferer: http://a.test/casino\r\n\r\n",
         false,
         false,
         false},
        {"RuleAfterHttpIsNotSearched",
         false,
         0,
         std::nullopt,
         false,
         {},
         "a.test",
         "GET http://a.test/ HTTP/1.1\r\nX: casino",
         false,
         false,
         false},
    };
    // The last cases pin down where the rule word is searched. An HTTP in the query, an upper-case
    // scheme or HTTP used as user info does not cut the search short. The protocol version and the
    // header lines after the request line are never searched.
    for (const DecisionCase& c : cases) {
        FilterConfig config;
        config.trafficLimitOn = c.trafficLimitOn;
        config.trafficLimitMB = c.limitMB;
        config.allowOnlySites = c.allowOnlySites;
        // The allowed-sites list is rebuilt from each case's list so that the cases stay
        // independent.
        config.allowedSites = AllowedSites(c.sites);
        config.rules = &rules;
        const QByteArray header(c.requestLine);
        // The request facts are the host, the raw header bytes and the used megabytes.
        const FilterVerdict verdict = judgeRequest({QString::fromLatin1(c.host), header, c.usedMB}, config);
        EXPECT_EQ(verdict.overTrafficLimit, c.traffic) << c.name;
        EXPECT_EQ(verdict.outsideAllowedSites, c.sites2) << c.name;
        // A found rule word is reported as a value, and its presence alone means the content check
        // blocks.
        EXPECT_EQ(verdict.ruleInRequestLine.has_value(), c.content) << c.name;
        // The verdict is expected to block exactly when at least one of the three checks does.
        EXPECT_EQ(verdict.blocked(), c.traffic || c.sites2 || c.content) << c.name;
    }
}

// Escapes are decoded once only, so %2563 becomes %63 and not c. UTF-8 byte escapes become
// characters. Bytes that are not UTF-8 map to one character each, and bad escapes such as %zz or a
// trailing %4 stay as they are. Punycode labels that start with xn-- are decoded in either case,
// while the other labels keep their case. A label with xn-- in the middle, or a malformed one, is
// left alone. Text with nothing to decode gives a null string.
TEST(ReadableAddressTest, DecodesEscapesOnceAndInternationalLabels)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"GET http://a.test/%63asino.html", "GET http://a.test/casino.html"},
        {"/%2563asino", "/%63asino"},  // decoded once
        {"/%D0%BA%D0%B0%D0%B7%D0%B8%D0%BD%D0%BE/", QString::fromUtf16(u"/казино/")},
        {"/%F6l?%zz%4", QString::fromUtf16(u"/öl?%zz%4")},  // not UTF-8: a character per byte; bad escapes stay
        {"http://xn--80aodfsg.xn--p1ai/", QString::fromUtf16(u"http://казино.рф/")},
        {"http://WWW.XN--MLLER-KVA.test/", QString::fromUtf16(u"http://WWW.müller.test/")},
        {"http://axn--mller-kva.test/ http://xn--zz-/", "http://axn--mller-kva.test/ http://xn--zz-/"},
        {"GET http://a.test/plain", QString()},  // nothing to decode: the null string
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readableAddress(QByteArrayView(text)), expected) << text.constData();
        // The QString overload agrees on whether anything was decoded, which the
        // null-versus-non-null result shows.
        EXPECT_EQ(readableAddress(QString::fromLatin1(text)).isNull(), expected.isNull()) << text.constData();
    }
}

// Rule words are matched against the decoded address, so a Cyrillic rule finds an escaped path or
// a punycode host. A Latin look-alike spelling does not match.
TEST(RequestFilterTest, RuleWordsAreFoundInTheAddressAsItReads)
{
    struct Case {
        const char* name;
        const char16_t* rule;
        const char* host;
        const char* path;
        bool blocked;  // the rule is in the address as it reads
        bool inHost;  // and in the host: the allowed-sites check lets it through as well
    };
    const Case cases[] = {
        {"percentEncodedLetter", u"casino", "a.test", "/%63asino.html", true, false},
        {"escapedEscapeIsDecodedOnce", u"casino", "a.test", "/%2563asino.html", false, false},
        {"percentEncodedPhrase", u"free bets", "a.test", "/?q=free%20bets", true, false},
        {"utf8EscapesOfACyrillicWord", u"казино", "a.test", "/%D0%BA%D0%B0%D0%B7%D0%B8%D0%BD%D0%BE", true, false},
        {"cyrillicWordInTheHost", u"казино", "xn--80aodfsg.xn--p1ai", "/", true, true},
        {"hostInCapitals", u"казино", "XN--80AODFSG.XN--P1AI", "/", true, true},
        {"cjkWordInTheHost", u"例", "xn--fsq.test", "/", true, true},
        {"latinLookAlikeIsAnotherWord", u"kazino", "xn--80aodfsg.xn--p1ai", "/", false, false},
    };
    for (const Case& c : cases) {
        const RuleMatcher rules(QStringList{QString::fromUtf16(c.rule)});
        FilterConfig config;
        config.rules = &rules;
        // The request line is followed by an empty header block, so only the request line can hold
        // the word.
        const QByteArray header = "GET http://" + QByteArray(c.host) + c.path + " HTTP/1.1\r\n\r\n";
        const FilterVerdict verdict = judgeRequest({QString::fromLatin1(c.host), header, std::nullopt}, config);
        EXPECT_EQ(verdict.ruleInRequestLine.has_value(), c.blocked) << c.name;
        const AllowedSites shop({QStringLiteral("shop.test")});
        // None of these hosts is on the shop list. CheckRules is expected to return kSiteMode for
        // a host carrying the rule word and a null string for the others.
        EXPECT_EQ(CheckRules(QString::fromLatin1(c.host), kSiteMode, true, shop, rules),
                  c.inHost ? kSiteMode : QString())
            << c.name;
    }
}

TEST(RequestFilterTest, OutsideTheInternetHoursEveryRequestIsBlocked)
{
    // The fourth fact marks the request as outside the internet hours. With an empty config, where
    // every other check is off, that alone blocks.
    const FilterVerdict verdict =
        judgeRequest({QStringLiteral("a.test"), "GET http://a.test/ HTTP/1.1", 0.0, true}, {});
    EXPECT_TRUE(verdict.outsideInternetHours);
    EXPECT_TRUE(verdict.blocked());
}

}  // namespace
}  // namespace keldrin

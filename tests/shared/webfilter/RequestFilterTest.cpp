// The filter's decision on the facts of one request, without listeners or logs.

#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleMatcher.h"

#include <gtest/gtest.h>

#include <optional>

namespace keldrin {
namespace {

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
    const RuleMatcher rules(QStringList{QStringLiteral("casino")});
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
    for (const DecisionCase& c : cases) {
        FilterConfig config;
        config.trafficLimitOn = c.trafficLimitOn;
        config.trafficLimitMB = c.limitMB;
        config.allowOnlySites = c.allowOnlySites;
        config.allowedSites = AllowedSites(c.sites);
        config.rules = &rules;
        const QByteArray header(c.requestLine);
        const FilterVerdict verdict = judgeRequest({QString::fromLatin1(c.host), header, c.usedMB}, config);
        EXPECT_EQ(verdict.overTrafficLimit, c.traffic) << c.name;
        EXPECT_EQ(verdict.outsideAllowedSites, c.sites2) << c.name;
        EXPECT_EQ(verdict.ruleInRequestLine, c.content) << c.name;
        EXPECT_EQ(verdict.blocked(), c.traffic || c.sites2 || c.content) << c.name;
    }
}

}  // namespace
}  // namespace keldrin

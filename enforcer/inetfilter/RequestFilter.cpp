/*
 * Side-effect-free checks that turn a request's facts and the compiled configuration into a
 * verdict.
 */
#include "enforcer/inetfilter/RequestFilter.h"

#include "enforcer/inetfilter/CheckRules.h"
#include "enforcer/inetfilter/RuleMatcher.h"

namespace keldrin::enforcer {

bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes)
{
    const qsizetype http = bytes.indexOf("HTTP");
    // Case-sensitive: in "GET /a HTTP/1.1\r\nHost: b" only "GET /a " is searched; with no "HTTP",
    // all bytes are.
    return rules.matchesLatin1(http < 0 ? bytes : bytes.first(http));
}

FilterVerdict judgeRequest(const RequestFacts& request, const FilterConfig& config)
{
    // Without compiled rules, a default RuleMatcher is searched instead.
    static const RuleMatcher noRules;
    const RuleMatcher& rules = config.rules ? *config.rules : noRules;
    FilterVerdict verdict;
    if (config.trafficLimitOn)
        verdict.overTrafficLimit = config.trafficLimitMB <= request.monthlyTrafficMB.value_or(0.0);
    // An empty site list skips the check even with AllowOnlySites.
    if (config.allowOnlySites && config.allowedSites.any())
        verdict.outsideAllowedSites =
            CheckRules(request.host, kSiteMode, true, config.allowedSites, rules) != kSiteMode;
    verdict.ruleInRequestLine = rulesMatchBeforeHttp(rules, request.header);
    return verdict;
}

}  // namespace keldrin::enforcer

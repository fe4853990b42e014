#include "shared/webfilter/RequestFilter.h"

#include "shared/webfilter/CheckRules.h"
#include "shared/webfilter/RuleMatcher.h"

namespace keldrin {

bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes)
{
    const qsizetype http = bytes.indexOf("HTTP");
    return rules.matchesLatin1(http < 0 ? bytes : bytes.first(http));
}

QByteArrayView requestLineWithoutVersion(QByteArrayView header)
{
    const qsizetype lineEnd = header.indexOf('\n');
    QByteArrayView line = lineEnd < 0 ? header : header.first(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype blank = line.lastIndexOf(' ');
    return blank < 0 ? line : line.first(blank);
}

FilterVerdict judgeRequest(const RequestFacts& request, const FilterConfig& config)
{
    static const RuleMatcher noRules;
    const RuleMatcher& rules = config.rules ? *config.rules : noRules;
    FilterVerdict verdict;
    if (config.trafficLimitOn)
        verdict.overTrafficLimit = !request.monthlyTrafficMB || config.trafficLimitMB <= *request.monthlyTrafficMB;
    if (config.allowOnlySites && config.allowedSites.any())
        verdict.outsideAllowedSites =
            CheckRules(request.host, kSiteMode, true, config.allowedSites, rules) != kSiteMode;
    verdict.ruleInRequestLine = rules.matchesLatin1(requestLineWithoutVersion(request.header));
    return verdict;
}

}  // namespace keldrin

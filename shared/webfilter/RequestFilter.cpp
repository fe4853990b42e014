/*
 * Decides which filter checks block a request and searches server chunks for rule words.
 * judgeRequest fills a FilterVerdict with every check independently of the others. For the content
 * check it trims the request line with requestLineWithoutVersion and passes it to
 * findRuleInAddress. That function searches the bytes as sent with findLatin1, then the
 * readableAddress form with find, when one exists.
 */
#include "shared/webfilter/RequestFilter.h"

#include "shared/webfilter/CheckRules.h"
#include "shared/webfilter/Latin1Scan.h"
#include "shared/webfilter/ReadableAddress.h"

namespace keldrin {

bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes)
{
    const qsizetype http = indexOfHttp(bytes);
    // Without an "HTTP" the whole chunk is searched.
    return rules.matchesLatin1(http < 0 ? bytes : bytes.first(http));
}

QByteArrayView requestLineWithoutVersion(QByteArrayView header)
{
    const qsizetype lineEnd = header.indexOf('\n');
    QByteArrayView line = lineEnd < 0 ? header : header.first(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    // The last blank, so "GET /a HTTP/1.1" gives "GET /a".
    const qsizetype blank = line.lastIndexOf(' ');
    return blank < 0 ? line : line.first(blank);
}

std::optional<RuleHit> findRuleInAddress(const RuleMatcher& rules, QByteArrayView address)
{
    std::optional<RuleHit> hit = rules.findLatin1(address);
    // List 0 is the lowest, so the readable form cannot give a better hit.
    if (hit && hit->list == 0)
        return hit;  // none can be lower
    const QString readable = readableAddress(address);
    if (readable.isNull())
        return hit;
    std::optional<RuleHit> readHit = rules.find(readable);
    // The comparison is strict, so on a tie between lists the hit as sent wins.
    return readHit && (!hit || readHit->list < hit->list) ? readHit : hit;
}

FilterVerdict judgeRequest(const RequestFacts& request, const FilterConfig& config)
{
    // Without compiled rules an empty matcher finds nothing.
    static const RuleMatcher noRules;
    const RuleMatcher& rules = config.rules ? *config.rules : noRules;
    FilterVerdict verdict;
    verdict.outsideInternetHours = request.outsideInternetHours;
    if (config.trafficLimitOn)
        verdict.overTrafficLimit = !request.monthlyTrafficMB || config.trafficLimitMB <= *request.monthlyTrafficMB;
    if (config.allowOnlySites && config.allowedSites.any())
        verdict.outsideAllowedSites =
            CheckRules(request.host, kSiteMode, true, config.allowedSites, rules) != kSiteMode;
    verdict.ruleInRequestLine = findRuleInAddress(rules, requestLineWithoutVersion(request.header));
    return verdict;
}

}  // namespace keldrin

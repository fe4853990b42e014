/*
 * Turns one account's web policy into a verdict on a single request. The constructor copies the
 * policy's filter settings into a FilterConfig and compiles its rule lists into a RuleMatcher that
 * the config points at. judge works out whether now is outside the internet hours, runs the
 * request filter, and maps its verdict to one Refusal plus the block page's reasons. refusalText
 * gives the diagnostic wording for each Refusal.
 */
#include "guard/webfilter/AccountFilter.h"

#include "shared/webfilter/BlockedPage.h"
#include "shared/webfilter/InternetHours.h"

namespace keldrin::guard {

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return QStringLiteral("allowed");
    case Refusal::InternetHours:
        return QStringLiteral("outside the internet hours");
    case Refusal::TrafficLimit:
        return QStringLiteral("blocked 1: traffic limit");
    case Refusal::NotAllowedSite:
        return QStringLiteral("blocked 2: not an allowed site");
    case Refusal::RuleWord:
        return QStringLiteral("blocked 3: content rule");
    case Refusal::NameElsewhere:
        return QStringLiteral("the name does not lead to the address connected to");
    case Refusal::NoServerName:
        return QStringLiteral("TLS without a server name");
    case Refusal::NotWeb:
        return QStringLiteral("neither TLS nor HTTP");
    case Refusal::Malformed:
        return QStringLiteral("malformed request");
    case Refusal::UnknownAccount:
        return QStringLiteral("not a restricted account");
    }
    // Reached only for a value outside the listed enumerators, which yields an empty text.
    return {};
}

// policy_ is declared before sitesOnly_, so it is already moved in when limitedToAllowedSites
// reads it.
AccountFilter::AccountFilter(AccountWebPolicy policy)
    : policy_(std::move(policy)), sitesOnly_(guard::limitedToAllowedSites(policy_))
{
    config_.trafficLimitOn = policy_.trafficLimitOn;
    config_.trafficLimitMB = policy_.trafficLimitMB;
    config_.allowOnlySites = policy_.allowOnlySites;
    config_.allowedSites = AllowedSites(policy_.allowedSites);
    // One list per rule file (b1..b8, the own rules), so a hit names its category.
    rules_ = RuleMatcher(std::span<const QStringList>(policy_.ruleLists.constData(), policy_.ruleLists.size()));
    // config_ holds the address of rules_, which is why the class cannot be copied: a copy's
    // config would point into the source.
    config_.rules = &rules_;
}

Judgement AccountFilter::judge(const WebRequestFacts& request, std::optional<double> monthlyTrafficMB,
                               qint64 timeOfDayMs) const
{
    // With the hours switched off this is always false, whatever the time.
    const bool outsideHours =
        policy_.internetHoursOn && !InsideInternetHours(timeOfDayMs, policy_.hoursBeginMs, policy_.hoursEndMs);
    const RequestFacts facts{request.host, request.header, monthlyTrafficMB, outsideHours};
    const FilterVerdict verdict = judgeRequest(facts, config_);
    Judgement judgement;
    // The chain fixes the precedence when several checks fail at once. Hours win over the traffic
    // limit, which wins over allowed sites, which win over content rules.
    if (verdict.outsideInternetHours)
        judgement.refusal = Refusal::InternetHours;
    else if (verdict.overTrafficLimit)
        judgement.refusal = Refusal::TrafficLimit;
    else if (verdict.outsideAllowedSites)
        judgement.refusal = Refusal::NotAllowedSite;
    else if (verdict.ruleInRequestLine)
        judgement.refusal = Refusal::RuleWord;
    // A request that passes carries no reasons, so an empty list always goes with Refusal::None.
    if (judgement.refusal != Refusal::None)
        judgement.reasons = BlockReasons(verdict);
    return judgement;
}

bool AccountFilter::overTrafficLimit(double monthlyTrafficMB) const
{
    // The limit counts as reached at equality: with a limit of 500 MB and 500.0 MB used, this is
    // true.
    return policy_.trafficLimitOn && policy_.trafficLimitMB <= monthlyTrafficMB;
}

}  // namespace keldrin::guard

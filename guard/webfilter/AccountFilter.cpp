#include "guard/webfilter/AccountFilter.h"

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
    return {};
}

AccountFilter::AccountFilter(AccountWebPolicy policy)
    : policy_(std::move(policy)), sitesOnly_(guard::limitedToAllowedSites(policy_))
{
    config_.trafficLimitOn = policy_.trafficLimitOn;
    config_.trafficLimitMB = policy_.trafficLimitMB;
    config_.allowOnlySites = policy_.allowOnlySites;
    config_.allowedSites = AllowedSites(policy_.allowedSites);
    QStringList rules;
    for (const QStringList& list : policy_.ruleLists)
        rules += list;
    rules_ = RuleMatcher(rules);
    config_.rules = &rules_;
}

Refusal AccountFilter::judge(const WebRequestFacts& request, std::optional<double> monthlyTrafficMB,
                             qint64 timeOfDayMs) const
{
    if (policy_.internetHoursOn
        && !InsideInternetHours(timeOfDayMs, policy_.hoursBeginMs, policy_.hoursEndMs))
        return Refusal::InternetHours;
    const RequestFacts facts{request.host, request.header, monthlyTrafficMB};
    const FilterVerdict verdict = judgeRequest(facts, config_);
    if (verdict.overTrafficLimit)
        return Refusal::TrafficLimit;
    if (verdict.outsideAllowedSites)
        return Refusal::NotAllowedSite;
    if (verdict.ruleInRequestLine)
        return Refusal::RuleWord;
    return Refusal::None;
}

bool AccountFilter::overTrafficLimit(double monthlyTrafficMB) const
{
    return policy_.trafficLimitOn && policy_.trafficLimitMB <= monthlyTrafficMB;
}

}  // namespace keldrin::guard

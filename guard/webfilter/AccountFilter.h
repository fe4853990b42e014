#pragma once

#include "shared/webfilter/RequestFilter.h"
#include "shared/webfilter/RuleMatcher.h"
#include "guard/webfilter/AccountWebPolicy.h"
#include "guard/webfilter/WebRequestFacts.h"

#include <QStringList>

#include <optional>

namespace keldrin::guard {

// Why the listener refuses a connection or a request.
enum class Refusal {
    None,
    InternetHours,  // outside the account's internet hours
    TrafficLimit,  // "blocked 1": the month's traffic reached the limit (or could not be read)
    NotAllowedSite,  // "blocked 2"
    RuleWord,  // "blocked 3": a content rule in the request line or server name
    NameElsewhere,  // limited to allowed sites, and the name does not resolve to the destination
    NoServerName,  // TLS without a server name
    NotWeb,  // neither TLS nor HTTP, or not TLS on port 443
    Malformed,  // a request the listener cannot read safely
    UnknownAccount,  // not (or no longer) a restricted account
};

// A short text for the diagnostic line of a refusal.
QString refusalText(Refusal refusal);

// What the listener decided about a request: the first check that refuses,
// and the reasons the block page gives for it (empty where it has none).
struct Judgement {
    Refusal refusal = Refusal::None;
    QStringList reasons;
};

// One restricted account as the listener judges it: its policy with its rules
// compiled. Not copyable (the filter's configuration points at the rules).
class AccountFilter {
public:
    explicit AccountFilter(AccountWebPolicy policy);
    AccountFilter(const AccountFilter&) = delete;
    AccountFilter& operator=(const AccountFilter&) = delete;

    const AccountWebPolicy& policy() const { return policy_; }
    bool limitedToAllowedSites() const { return sitesOnly_; }
    bool trafficLimitOn() const { return policy_.trafficLimitOn; }

    // The request filter's decision (the enforcer's judgeRequest: internet
    // hours, traffic limit, allowed sites, content rules). `monthlyTrafficMB`
    // is needed when the traffic limit is on; missing, the request is refused
    // (fails closed). `timeOfDayMs`: now, milliseconds since midnight. The
    // first check that refuses is named, and the reasons are those the
    // enforcer's block page gives; whether the name resolves is the caller's
    // to ask.
    Judgement judge(const WebRequestFacts& request, std::optional<double> monthlyTrafficMB, qint64 timeOfDayMs) const;
    // Whether the month's traffic has reached the limit (never while the limit is off).
    bool overTrafficLimit(double monthlyTrafficMB) const;

private:
    AccountWebPolicy policy_;
    RuleMatcher rules_;
    FilterConfig config_;
    bool sitesOnly_ = false;
};

}  // namespace keldrin::guard

#pragma once

#include "enforcer/inetfilter/HostRules.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace keldrin::enforcer {

class RuleMatcher;

// What every request is judged against: the policy's switches, compiled once
// per load (and the rule lists at every rebuild). `rules` outlives the config.
struct FilterConfig {
    bool trafficLimitOn = false;  // EnableTrafLimits
    double trafficLimitMB = 0.0;  // TrafLimit
    bool allowOnlySites = false;  // AllowOnlySites
    AllowedSites allowedSites;  // EnabledSites, normalised
    const RuleMatcher* rules = nullptr;
};

// The facts of one request.
struct RequestFacts {
    QString host;  // the host of the request line's address, without the port
    QByteArrayView header;  // the request as received, up to the end of its header
    // This month's traffic so far; needed (and only read) when the traffic limit is on.
    std::optional<double> monthlyTrafficMB;
};

// Which checks block a request. Every check runs whatever the ones before found.
struct FilterVerdict {
    bool overTrafficLimit = false;  // "blocked 1": TrafLimit <= the month's traffic
    bool outsideAllowedSites = false;  // "blocked 2": not an allowed site (nor a rule word)
    bool ruleInRequestLine = false;  // "blocked 3": a rule word in the request line
    bool blocked() const { return overTrafficLimit || outsideAllowedSites || ruleInRequestLine; }
};

// The filter's decision for one request, without side effects:
// 1. traffic: with the limit on, blocked when the limit is not greater than the
//    month's traffic (a missing figure counts as 0);
// 2. allowed sites: with AllowOnlySites and at least one site, blocked unless
//    CheckRules of the host in site mode passes (an allowed site, or a rule word,
//    which check 3 then blocks);
// 3. content: blocked when the header up to its first "HTTP" holds a rule word.
FilterVerdict judgeRequest(const RequestFacts& request, const FilterConfig& config);

// CheckRules(TextBefore("HTTP", bytes)) in plain mode, which is the rule search
// alone, run on the bytes (read as Latin-1 a byte is a character).
bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes);

}  // namespace keldrin::enforcer

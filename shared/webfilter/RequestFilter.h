#pragma once

#include "shared/webfilter/HostRules.h"
#include "shared/webfilter/RuleMatcher.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace keldrin {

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
    // This month's traffic so far; needed (and only read) when the traffic limit
    // is on. Missing then: it could not be read, and the request is blocked.
    std::optional<double> monthlyTrafficMB;
    // The internet hours are on and now lies outside them.
    bool outsideInternetHours = false;
};

// Which checks block a request. Every check runs whatever the ones before found.
struct FilterVerdict {
    bool outsideInternetHours = false;  // "blocked outside internet hours"
    bool overTrafficLimit = false;  // "blocked 1": TrafLimit <= the month's traffic
    bool outsideAllowedSites = false;  // "blocked 2": not an allowed site (nor a rule word)
    std::optional<RuleHit> ruleInRequestLine;  // "blocked 3": the rule word found in the request line
    bool blocked() const
    {
        return outsideInternetHours || overTrafficLimit || outsideAllowedSites || ruleInRequestLine.has_value();
    }
};

// The filter's decision for one request, without side effects:
// 0. internet hours: blocked outside them;
// 1. traffic: with the limit on, blocked when the limit is not greater than the
//    month's traffic, or when the figure is missing (fails closed);
// 2. allowed sites: with AllowOnlySites and at least one site, blocked unless
//    CheckRules of the host in site mode passes (an allowed site, or a rule word,
//    which check 3 then blocks);
// 3. content: blocked when the request line without its protocol version (the
//    method and the address, up to the line's last blank) holds a rule word,
//    as it was sent or as it reads (readableAddress: percent-escapes decoded,
//    international names in Unicode); the hit is the rule of the lowest list.
//    Only that is searched: an "HTTP" inside the address hides nothing, and
//    the header lines after the request line are not searched.
FilterVerdict judgeRequest(const RequestFacts& request, const FilterConfig& config);

// The rule word in an address (or host name) as it was sent or as it reads
// (readableAddress); of two hits the one of the lower list, the one as sent
// when both are of the same list. nullopt when neither form holds a rule.
std::optional<RuleHit> findRuleInAddress(const RuleMatcher& rules, QByteArrayView address);

// CheckRules(TextBefore("HTTP", bytes)) in plain mode, which is the rule search
// alone, run on the bytes (read as Latin-1 a byte is a character). Used on the
// chunks a server sends.
bool rulesMatchBeforeHttp(const RuleMatcher& rules, QByteArrayView bytes);

// The first line of a request header without its line end and without the
// blank and protocol version at its end: "GET http://a.test/?q=HTTP" of
// "GET http://a.test/?q=HTTP HTTP/1.1\r\n...". A line without a blank is whole.
QByteArrayView requestLineWithoutVersion(QByteArrayView header);

}  // namespace keldrin

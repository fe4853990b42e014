/*
 * Returns kSiteMode when a text is to be treated as a site hit: either it is an allowed site in
 * allow-only mode, or the rule matcher matches the text itself or its readable address. Otherwise
 * it returns an empty string.
 */
#include "enforcer/inetfilter/CheckRules.h"

#include "enforcer/inetfilter/HostRules.h"
#include "enforcer/inetfilter/ReadableAddress.h"
#include "enforcer/inetfilter/RuleMatcher.h"

namespace keldrin::enforcer {

QString CheckRules(const QString& text, const QString& mode, bool allowOnlySites, const AllowedSites& allowedSites,
                   const RuleMatcher& rules)
{
    if (allowOnlySites && mode == kSiteMode && allowedSites.contains(text))
        return kSiteMode;
    return rules.matches(text) || rules.matches(readableAddress(text)) ? kSiteMode : QString();
}

}  // namespace keldrin::enforcer

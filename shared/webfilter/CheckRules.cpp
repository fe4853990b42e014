/*
 * Decides whether a text passes. In site mode with allowOnlySites, an allowed host passes at once;
 * otherwise the text passes when a rule matches it as given or in its readable form.
 */
#include "shared/webfilter/CheckRules.h"

#include "shared/webfilter/HostRules.h"
#include "shared/webfilter/ReadableAddress.h"
#include "shared/webfilter/RuleMatcher.h"

namespace keldrin {

QString CheckRules(const QString& text, const QString& mode, bool allowOnlySites, const AllowedSites& allowedSites,
                   const RuleMatcher& rules)
{
    if (allowOnlySites && mode == kSiteMode && allowedSites.contains(text))
        return kSiteMode;
    return rules.matches(text) || rules.matches(readableAddress(text)) ? kSiteMode : QString();
}

}  // namespace keldrin

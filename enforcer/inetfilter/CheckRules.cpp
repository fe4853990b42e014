#include "enforcer/inetfilter/CheckRules.h"

#include "enforcer/inetfilter/HostRules.h"
#include "enforcer/inetfilter/RuleMatcher.h"

namespace keldrin {

QString CheckRules(const QString& text, const QString& mode, bool allowOnlySites,
                   const QStringList& allowedSites, const RuleMatcher& rules)
{
    if (allowOnlySites && mode == kSiteMode && IsAllowedSite(text, allowedSites))
        return kSiteMode;
    return rules.matches(text) ? kSiteMode : QString();
}

}  // namespace keldrin

#pragma once

#include <QString>

namespace keldrin {

class AllowedSites;
class RuleMatcher;

// The mode argument of CheckRules that selects site mode.
inline const QString kSiteMode = QStringLiteral("Y");

// CheckRules: "Y" when the text passes, else the empty text.
// - Site part, only when `allowOnlySites` is true and `mode` is "Y": the text, a
//   host, passes when it is one of `allowedSites`.
// - Rule part, in both modes: the text passes when it contains a rule of
//   `rules` as a whole word or phrase (RuleMatcher::matches), as it stands or
//   as it reads (readableAddress: an international name in Unicode).
QString CheckRules(const QString& text, const QString& mode, bool allowOnlySites, const AllowedSites& allowedSites,
                   const RuleMatcher& rules);

}  // namespace keldrin

#include "enforcer/progcontrol/ProgramRules.h"

#include "platform/os/ProgramNames.h"
#include "shared/PolicyList.h"
#include "shared/UserPolicy.h"

namespace keldrin::enforcer {

ProgramRules::ProgramRules(const UserPolicy& policy)
    : allowedNames_(policy.enableProgs ? allowedNames(policy.enabledProgs) : QStringList()),
      closeConfigurationTools_(policy.disableMsconfig)
{}

QStringList ProgramRules::allowedNames(const QString& enabledProgs)
{
    QStringList names;
    for (const QString& item : splitPolicyItems(enabledProgs)) {
        if (!item.isEmpty())
            names.append(fileNamePart(item));
    }
    return names;
}

bool ProgramRules::notAllowed(const QString& name) const
{
    return !allowedNames_.isEmpty() && !allowedNames_.contains(name, Qt::CaseInsensitive) && name != kShellProgramName;
}

bool ProgramRules::forbiddenTool(const QString& name) const
{
    return closeConfigurationTools_ && isSystemConfigurationTool(name);
}

}  // namespace keldrin::enforcer

#include "enforcer/progcontrol/ProgramRules.h"

#include "platform/os/ProgramNames.h"
#include "shared/PolicyList.h"
#include "shared/UserPolicy.h"

#include <QDir>
#include <QFileInfo>

namespace keldrin::enforcer {

ProgramRules::ProgramRules(const UserPolicy& policy)
    : configurationTools_(policy.disableMsconfig),
      taskManagers_(policy.disableTaskMan),
      settingsPrograms_(policy.disableCp),
      databaseEditors_(policy.disableRegedit)
{
    if (!policy.enableProgs)
        return;
    for (const QString& item : splitPolicyItems(policy.enabledProgs)) {
        if (item.isEmpty())
            continue;
        Allowed entry;
        entry.name = fileNamePart(item);
        if (item.startsWith(QLatin1Char('/'))) {
            entry.path = QDir::cleanPath(item);
            entry.resolved = QFileInfo(item).canonicalFilePath();
        }
        allowed_.append(entry);
    }
}

bool ProgramRules::notAllowed(const QString& path, const SystemProgramTest& isSystemProgram) const
{
    if (allowed_.isEmpty())
        return false;
    const QString name = fileNamePart(path);
    bool named = name == kShellProgramName;
    for (const Allowed& entry : allowed_) {
        if (!entry.path.isEmpty() && (path == entry.path || path == entry.resolved))
            return false;
        named = named || name.compare(entry.name, Qt::CaseInsensitive) == 0;
    }
    return !(named && isSystemProgram(path));
}

bool ProgramRules::forbiddenTool(const QString& name) const
{
    return (configurationTools_ && isSystemConfigurationTool(name)) || (taskManagers_ && isTaskManager(name))
        || (settingsPrograms_ && isSettingsProgram(name)) || (databaseEditors_ && isSettingsDatabaseEditor(name));
}

}  // namespace keldrin::enforcer

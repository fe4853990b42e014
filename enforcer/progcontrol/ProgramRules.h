#pragma once

#include <QString>
#include <QStringList>

namespace keldrin {
struct UserPolicy;
}

namespace keldrin::enforcer {

// The rules that close a program when one of its windows appears, as the
// policy in force states them: the allowed-programs rule (EnableProgs with the
// list EnabledProgs) and the configuration-tool rule (DisableMSCONFIG).
class ProgramRules {
public:
    explicit ProgramRules(const UserPolicy& policy);

    // Whether the allowed-programs rule closes the program whose image path has
    // the file-name part `name`: the rule is on with a list that does not name
    // it (without regard to letter case) and it is not the shell "explorer.exe"
    // (with case). The caller spares the desktop itself as well.
    bool notAllowed(const QString& name) const;
    // Whether the configuration-tool rule closes the program `name`.
    bool forbiddenTool(const QString& name) const;
    // Whether any rule can close a program.
    bool active() const { return !allowedNames_.isEmpty() || closeConfigurationTools_; }

    // The allowed names of an EnabledProgs text: its items without the empty
    // ones, each reduced to its file-name part.
    static QStringList allowedNames(const QString& enabledProgs);

private:
    QStringList allowedNames_;  // empty: the allowed-programs rule is off or allows all
    bool closeConfigurationTools_ = false;
};

}  // namespace keldrin::enforcer

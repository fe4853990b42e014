#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace keldrin {
struct UserPolicy;
}

namespace keldrin::enforcer {

// The rules that close a program, as the policy in force states them: the
// allowed-programs rule (EnableProgs with the list EnabledProgs) and the
// restrictions that close tools by name (DisableMSCONFIG, DisableTaskMan,
// DisableCP, DisableRegedit).
class ProgramRules {
public:
    // Tells whether a program file lies in the system's program folders
    // (Processes::isSystemProgram).
    using SystemProgramTest = std::function<bool(const QString& path)>;

    explicit ProgramRules(const UserPolicy& policy);

    // Whether the allowed-programs rule closes the program whose image path is
    // `path`. The rule is on with a list that does not allow it:
    // - an entry allows the program at exactly its path (as written, or with
    //   its links resolved), wherever that is;
    // - an entry also allows, by its file-name part (without regard to letter
    //   case), every program of that name in the system's program folders: a
    //   bare name does only that, and "/usr/bin/chromium" allows the program
    //   it starts, /usr/lib/chromium/chromium. A copy under an allowed name in
    //   a folder the account can write is never allowed by name;
    // - the shell "explorer.exe" (with case) is allowed as a system program.
    // `isSystemProgram` is asked only where a name decides. The caller spares
    // the desktop itself as well.
    bool notAllowed(const QString& path, const SystemProgramTest& isSystemProgram) const;
    // Whether a restriction closes the program whose file-name part is `name`.
    bool forbiddenTool(const QString& name) const;
    // Whether any restriction closes tools.
    bool closesTools() const { return configurationTools_ || taskManagers_ || settingsPrograms_ || databaseEditors_; }
    // Whether any rule can close a program.
    bool active() const { return !allowed_.isEmpty() || closesTools(); }

private:
    struct Allowed {
        QString path;  // an absolute entry, cleaned; empty for a bare name
        QString resolved;  // that path with its links resolved, when it exists
        QString name;  // the file-name part
    };

    QList<Allowed> allowed_;  // empty: the allowed-programs rule is off or allows all
    bool configurationTools_ = false;
    bool taskManagers_ = false;
    bool settingsPrograms_ = false;
    bool databaseEditors_ = false;
};

}  // namespace keldrin::enforcer

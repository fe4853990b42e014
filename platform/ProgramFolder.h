#pragma once

#include <QString>

namespace keldrin {

// The folder of the running program, where every installed file is found.
class ProgramFolder {
public:
    explicit ProgramFolder(QString path);
    // The folder of the executable named by /proc/self/exe.
    static ProgramFolder ofRunningExecutable();

    const QString& path() const { return path_; }
    // `relative` may use "\" or "/" between its parts (the system writes "\").
    // When its first part is a symbolic link in the folder (an installed
    // folder's Profile, Log and Registry lead to /var/lib/keldrin), the path
    // goes through the link's target.
    QString file(const QString& relative) const;

    // The layout both programs share, made here alone.
    // "Profile": the profiles, the rule files.
    QString profilesFolder() const;
    // "Profile/<name>.kdn", matched to an existing file without regard to
    // letter case (the plain path when none matches; "" gives "Profile/.kdn").
    QString profilePath(const QString& name) const;
    // "sr.dll", the template every profile is copied from.
    QString profileTemplate() const;
    // "Profile/b<n>" (n 1..8), the category rule files, and
    // "Profile/OwnContent.rules", the parent's own rules.
    static QString categoryRulesFileName(int category);
    static inline const QString kOwnRulesFileName = QStringLiteral("OwnContent.rules");
    QString categoryRulesPath(int category) const;
    QString ownRulesPath() const;
    // "Log/Log_<account>.mdb" and the template "Log.mdb" it is copied from.
    QString userLogPath(const QString& account) const;
    QString logTemplate() const;
    // "Registry", the folder of the registry's hives.
    QString registryFolder() const;
    // "Skins", "Icons": the skins and the pictures of the windows' buttons.
    QString skinsFolder() const;
    QString iconsFolder() const;
    // "Language": the language files of both programs.
    QString languageFolder() const;
    // "help": the help pages.
    QString helpFolder() const;
    // "Updates": where the configuration program saves a downloaded update.
    QString updatesFolder() const;
    // "u.png", the account picture of the configuration program.
    QString accountPicture() const;
    // A program of the folder ("kdnwatch", "wkdnwatch", "zrnkd").
    QString program(const QString& name) const;
    // "a.bat", the firewall batch file of the application white list.
    QString firewallBatchPath() const;

private:
    QString path_;
};

// Joins path parts, turning the system's "\" into "/" and collapsing doubled
// separators: joinPath("/opt/k", "Profile\\", "\\KIDS.kdn") == "/opt/k/Profile/KIDS.kdn".
QString joinPath(const QString& first, const QString& second);

// The existing file whose name matches the last component of `path` without
// regard to letter case (an exact match wins); `path` itself when none exists.
QString resolveCaseInsensitive(const QString& path);

}  // namespace keldrin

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

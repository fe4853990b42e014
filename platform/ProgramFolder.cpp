/*
 * Builds every installed file's path from one cleaned folder path. Each named place goes through
 * file(), which joins the relative part with joinPath and then follows a symbolic link standing as
 * the folder's own first entry. The profile path also goes through resolveCaseInsensitive, so
 * "kids" finds an existing "KIDS.kdn". The rule-file paths join onto profilesFolder(), which has
 * already had its link followed, so they need no second pass through file().
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace keldrin {

// Cleaning here lets file() compare joined paths against path_ + "/" without a trailing separator
// or ".." getting in the way.
ProgramFolder::ProgramFolder(QString path) : path_(QDir::cleanPath(std::move(path))) {}

ProgramFolder ProgramFolder::ofRunningExecutable()
{
    // /proc/self/exe is a link to the executable; the folder is the absolute folder of the link's
    // target.
    return ProgramFolder(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath());
}

QString ProgramFolder::file(const QString& relative) const
{
    const QString joined = joinPath(path_, relative);
    // An entry of the folder itself may be a symbolic link (an installed
    // folder reaches its writable parts under /var/lib that way). The folder
    // is as trusted as the programs in it, so its own links are followed here,
    // once: code that opens a folder without following a link at its last
    // component then gets the real one. Links further down are left alone.
    const QString prefix = path_ + QLatin1Char('/');
    // A relative part with ".." in it can lead out of the folder; joinPath does not clean, so such
    // a path only fails this test when it is spelled to leave the prefix.
    if (!joined.startsWith(prefix))
        return joined;
    const QString inside = joined.mid(prefix.size());
    // The first component of the relative part: "Profile\\KIDS.kdn" joined onto "/opt/k" gives
    // inside "Profile/KIDS.kdn" and entry "Profile".
    const QString entry = inside.section(QLatin1Char('/'), 0, 0);
    const QFileInfo link(prefix + entry);
    // An empty entry comes from an empty relative part ("/opt/k/" leaves inside ""); such a path
    // is returned as joined.
    if (entry.isEmpty() || !link.isSymLink())
        return joined;
    // With Profile a link to "/data/Profile", the result is "/data/Profile" + "/KIDS.kdn"; the
    // rest keeps its leading "/".
    return QDir::cleanPath(link.symLinkTarget()) + inside.mid(entry.size());
}

QString ProgramFolder::profilesFolder() const
{
    return file(QStringLiteral("Profile"));
}

QString ProgramFolder::profilePath(const QString& name) const
{
    // The ".kdn" suffix is added before the case-insensitive match, so the match covers the whole
    // file name.
    return resolveCaseInsensitive(joinPath(profilesFolder(), name + QStringLiteral(".kdn")));
}

QString ProgramFolder::profileTemplate() const
{
    return file(QStringLiteral("sr.dll"));
}

QString ProgramFolder::categoryRulesFileName(int category)
{
    // Category 3 gives "b3"; the number is not checked against any range.
    return QStringLiteral("b%1").arg(category);
}

QString ProgramFolder::categoryRulesPath(int category) const
{
    return joinPath(profilesFolder(), categoryRulesFileName(category));
}

QString ProgramFolder::ownRulesPath() const
{
    return joinPath(profilesFolder(), kOwnRulesFileName);
}

QString ProgramFolder::userLogPath(const QString& account) const
{
    // The "\" here becomes "/" in joinPath, so the first entry file() looks at is "Log".
    return file(QStringLiteral("Log\\Log_") + account + QStringLiteral(".mdb"));
}

QString ProgramFolder::logTemplate() const
{
    return file(QStringLiteral("Log.mdb"));
}

QString ProgramFolder::registryFolder() const
{
    return file(QStringLiteral("Registry"));
}

QString ProgramFolder::skinsFolder() const
{
    return file(QStringLiteral("Skins"));
}

QString ProgramFolder::iconsFolder() const
{
    return file(QStringLiteral("Icons"));
}

QString ProgramFolder::languageFolder() const
{
    return file(QStringLiteral("Language"));
}

QString ProgramFolder::helpFolder() const
{
    return file(QStringLiteral("help"));
}

QString ProgramFolder::updatesFolder() const
{
    return file(QStringLiteral("Updates"));
}

QString ProgramFolder::accountPicture() const
{
    return file(QStringLiteral("u.png"));
}

QString ProgramFolder::program(const QString& name) const
{
    return file(name);
}

QString ProgramFolder::firewallBatchPath() const
{
    return file(QStringLiteral("a.bat"));
}

QString joinPath(const QString& first, const QString& second)
{
    QString joined = first + QLatin1Char('/') + second;
    joined.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A single replace pass turns "///" into "//", so the loop repeats until no doubled separator
    // is left.
    while (joined.contains(QLatin1String("//")))
        joined.replace(QLatin1String("//"), QLatin1String("/"));
    return joined;
}

QString resolveCaseInsensitive(const QString& path)
{
    const QFileInfo info(path);
    // An existing path is kept exactly as given, so an exact match always wins over a
    // case-insensitive one.
    if (info.exists())
        return path;
    const QDir dir = info.absoluteDir();
    const QString wanted = info.fileName();
    // Hidden entries and folders are listed too; the first entry in list order that matches is
    // returned.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    // With no match, or a folder that cannot be listed, the path comes back unchanged.
    return path;
}

}  // namespace keldrin

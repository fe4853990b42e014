/*
 * Checks typed profile names and manages the profiles folder: it lists the "*.kdn" entries,
 * resolves an entry to its file through the program folder, copies the template to a new profile
 * and deletes one. File operations that fail throw ProfileFileError, carrying the file name and
 * Qt's error text.
 */
#include "config/profile/ProfileFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace keldrin::config {

ProfileNameProblem checkProfileName(const QString& name)
{
    // Blank-only names count as empty, so "   " is refused, while a name with inner spaces such as
    // "a b" passes.
    if (name.trimmed().isEmpty())
        return ProfileNameProblem::Empty;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return ProfileNameProblem::Separator;
    if (name.startsWith(QLatin1Char('.')))
        return ProfileNameProblem::LeadingDot;
    // The checks run in order and the first problem found is reported, so "./x" reports Separator
    // rather than LeadingDot.
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return ProfileNameProblem::ControlCharacter;
    return ProfileNameProblem::None;
}

QString profileNameProblemText(ProfileNameProblem problem)
{
    switch (problem) {
    case ProfileNameProblem::None:
        return {};
    case ProfileNameProblem::Empty:
        return QStringLiteral("Please input a name for the profile.");
    case ProfileNameProblem::Separator:
        return QStringLiteral("A profile name may not contain \"/\" or \"\\\". Please input another name.");
    case ProfileNameProblem::LeadingDot:
        return QStringLiteral("A profile name may not start with \".\". Please input another name.");
    case ProfileNameProblem::ControlCharacter:
        return QStringLiteral("A profile name may not contain line breaks or other control characters. "
                              "Please input another name.");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

ProfileFolder::ProfileFolder(const ProgramFolder& programFolder)
    : folder_(programFolder), path_(programFolder.profilesFolder()), templatePath_(programFolder.profileTemplate())
{}

QStringList ProfileFolder::entries() const
{
    // QDir::Hidden includes dot-named files, so a ".kdn" file made from an empty entry is listed
    // too, as an empty entry.
    QStringList files = QDir(path_).entryList({QStringLiteral("*.kdn")}, QDir::Files | QDir::Hidden);
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList result;
    for (const QString& file : files)
        result << file.section(QLatin1Char('.'), 0, 0).toUpper();
    return result;
}

QString ProfileFolder::profilePath(const QString& entry) const
{
    return folder_.profilePath(entry);
}

bool ProfileFolder::exists(const QString& name) const
{
    return QFileInfo(profilePath(name)).isFile();
}

QString ProfileFolder::createFromTemplate(const QString& name) const
{
    const QString target = profilePath(name);
    QFile source(templatePath_);
    if (!source.open(QIODevice::ReadOnly))
        throw ProfileFileError("cannot read the profile template " + templatePath_.toStdString() + ": "
                               + source.errorString().toStdString());
    // Written beside the target and renamed over it, so a failed copy never
    // leaves a half-written profile.
    QSaveFile copy(target);
    // A failure at any step, including a read error on the template, throws before commit, and
    // QSaveFile then discards its temporary file; the permissions set here are 0644.
    if (!copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) < 0 || source.error() != QFile::NoError
        || !copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)
        || !copy.commit())
        throw ProfileFileError("cannot create the profile " + target.toStdString() + ": "
                               + copy.errorString().toStdString());
    return target;
}

void ProfileFolder::remove(const QString& entry) const
{
    QFile file(profilePath(entry));
    // A missing file is not an error: removing an absent profile does nothing.
    if (file.exists() && !file.remove())
        throw ProfileFileError("cannot delete the profile " + file.fileName().toStdString() + ": "
                               + file.errorString().toStdString());
}

}  // namespace keldrin::config

#pragma once

#include "platform/ProgramFolder.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace keldrin::config {

// A file operation on the profiles folder failed; the message names the file.
class ProfileFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a typed profile name is refused (the name becomes a file name in the
// profiles folder, so it may not name anything outside it).
enum class ProfileNameProblem {
    None,
    Empty,  // empty, or only blanks
    Separator,  // holds "/" or "\"
    LeadingDot,  // starts with "." (hidden file, "." or "..")
    ControlCharacter,  // holds a control character (line break, tab, NUL, ...)
};

ProfileNameProblem checkProfileName(const QString& name);
// The message shown for a refused name; empty for ProfileNameProblem::None.
QString profileNameProblemText(ProfileNameProblem problem);

// The profiles folder "Profile" of the program folder: one "<name>.kdn" file per
// profile, made as a copy of the template "sr.dll" of the program folder.
class ProfileFolder {
public:
    explicit ProfileFolder(const ProgramFolder& programFolder);

    const QString& path() const { return path_; }
    const QString& templatePath() const { return templatePath_; }

    // One entry per "*.kdn" file (files only, no subfolders), sorted by file name
    // without regard to letter case: the file name up to its first ".", in upper
    // case ("kids.kdn" -> "KIDS", "my.kids.kdn" -> "MY"). A missing folder gives
    // no entries.
    QStringList entries() const;

    // The profiles folder, the entry and ".kdn", matched to an existing file
    // without regard to letter case; the plain path when no file matches. The
    // empty entry gives "<folder>/.kdn".
    QString profilePath(const QString& entry) const;

    // Whether a profile of that name (any letter case) exists.
    bool exists(const QString& name) const;

    // Copies the template to "<name>.kdn", replacing an existing file of that
    // name (any letter case), and makes it readable by everyone and writable by
    // its owner only (the enforcers of all accounts read it; only the
    // administrator writes it). Returns the path. Precondition: the name passed
    // checkProfileName. Throws ProfileFileError when the copy fails; an existing
    // profile is then left as it was.
    QString createFromTemplate(const QString& name) const;

    // Deletes the entry's file. Throws ProfileFileError when it exists and
    // cannot be deleted.
    void remove(const QString& entry) const;

private:
    ProgramFolder folder_;
    QString path_;
    QString templatePath_;
};

}  // namespace keldrin::config

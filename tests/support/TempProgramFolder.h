#pragma once

#include "platform/ProgramFolder.h"

#include <QString>
#include <QTemporaryDir>

namespace keldrin::test {

// A complete program folder in a temporary directory, deleted with the object:
// the folders Profile, Log, Registry/HKCU (the last two sticky and writable by
// all, as installed) and the two templates sr.dll and Log.mdb built with the
// programs.
class TempProgramFolder {
public:
    TempProgramFolder();

    QString path() const { return dir_.path(); }
    ProgramFolder folder() const { return ProgramFolder(dir_.path()); }
    QString file(const QString& relative) const { return folder().file(relative); }

    // Copies the profile template to Profile/<name>.kdn and returns its path.
    QString createProfile(const QString& name) const;
    // Runs SQL (plain SQLite) on a database file of the folder; fails the test on error.
    void runSql(const QString& databasePath, const QString& sql) const;
    // Writes Registry/HKLM.reg in the hive text form with the given key body lines.
    void writeMachineHive(const QString& body) const;

private:
    QTemporaryDir dir_;
};

// The folder where the build put sr.dll and Log.mdb.
QString builtTemplateFolder();

}  // namespace keldrin::test

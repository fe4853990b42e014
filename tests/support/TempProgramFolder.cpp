/*
 * Builds a throwaway program folder for tests, removed with the object, and offers helpers that
 * work on it. The constructor makes the subfolders, opens Log and Registry/HKCU to every account
 * with the sticky bit, and copies the built templates sr.dll and Log.mdb in. createProfile copies
 * that sr.dll, so it relies on the constructor's copy having worked. Failures go through
 * ADD_FAILURE, so the test keeps running and fails at its end.
 */
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace keldrin::test {

QString builtTemplateFolder()
{
    return QStringLiteral(KELDRIN_TEMPLATE_DIR);
}

TempProgramFolder::TempProgramFolder()
{
    const QDir root(dir_.path());
    for (const char* sub : {"Profile", "Log", "Registry/HKCU"})
        root.mkpath(QString::fromLatin1(sub));
    // As installed: every account's enforcer makes its own files in these two,
    // so they are sticky and writable by all, and what the tests make there
    // meets the same folders as the programs do.
    for (const char* shared : {"Log", "Registry/HKCU"})
        ::chmod(QFile::encodeName(root.filePath(QString::fromLatin1(shared))).constData(), 01777);
    // A template that fails to copy is reported, but construction goes on, so later helpers meet a
    // missing file.
    for (const char* name : {"sr.dll", "Log.mdb"}) {
        const QString from = QDir(builtTemplateFolder()).filePath(QString::fromLatin1(name));
        if (!QFile::copy(from, root.filePath(QString::fromLatin1(name))))
            ADD_FAILURE() << "cannot copy template " << from.toStdString();
    }
}

QString TempProgramFolder::createProfile(const QString& name) const
{
    const QString target = file(QStringLiteral("Profile/") + name + QStringLiteral(".kdn"));
    // QFile::copy refuses to overwrite, so an older profile of the same name is removed first to
    // get a fresh copy.
    QFile::remove(target);
    if (!QFile::copy(file(QStringLiteral("sr.dll")), target))
        ADD_FAILURE() << "cannot create profile " << target.toStdString();
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

void TempProgramFolder::runSql(const QString& databasePath, const QString& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(databasePath).constData(), &db) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << databasePath.toStdString();
        // sqlite3_open can hand back a handle even when it fails, so it is closed here too.
        sqlite3_close(db);
        return;
    }
    char* error = nullptr;
    // sqlite3_exec runs every statement in `sql` in turn and stops at the first that fails.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << "SQL failed: " << (error ? error : "?") << " in " << sql.toStdString();
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

void TempProgramFolder::writeMachineHive(const QString& body) const
{
    QFile hive(file(QStringLiteral("Registry/HKLM.reg")));
    if (!hive.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << "cannot write HKLM.reg";
        return;
    }
    // The .reg header with CRLF line ends; the body follows as UTF-8 unchanged.
    hive.write("Windows Registry Editor Version 5.00\r\n\r\n");
    hive.write(body.toUtf8());
}

}  // namespace keldrin::test

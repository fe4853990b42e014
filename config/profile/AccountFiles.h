#pragma once

#include "platform/ProgramFolder.h"
#include "platform/os/SharedFolder.h"

#include <QString>

namespace keldrin::config {

// The files the configuration program makes for an account: its log database
// (a copy of the template "Log.mdb") and its user hive. The configuration
// program runs as root and both folders are writable by every account, so each
// file is made through SharedFolder: an entry that is not the account's own
// regular file (a link, another account's file) is moved aside to
// "<name>.foreign-<n>" and never followed, and the file ends owned by the
// account (owner and group of its passwd entry) with mode 0600, so that
// account's enforcer can write it and other accounts cannot read it. A name
// without a passwd entry gets a file of the running account.
class AccountFiles {
public:
    explicit AccountFiles(const ProgramFolder& programFolder);

    // The account's log database: "Log/Log_<account>.mdb".
    QString logDatabasePath(const QString& account) const;
    // The account's user hive: "Registry/HKCU/<account>.reg".
    QString hivePath(const QString& account) const;

    // Makes sure the account's log database is its own file, copying the log
    // template when it is missing. Throws SharedFolderError (the template
    // missing, the folder not writable).
    SharedFolder::Outcome ensureLogDatabase(const QString& account) const;
    // Makes sure the account's user hive is its own file, an empty hive made by
    // the registry when it is missing. Throws RegistryError.
    SharedFolder::Outcome ensureHive(const QString& account) const;

private:
    ProgramFolder folder_;
};

}  // namespace keldrin::config

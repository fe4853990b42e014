#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

namespace keldrin::config {

// The files the configuration program makes for an account: its log database
// (a copy of the template "Log.mdb") and its user hive. The configuration
// program runs as root; each file is given to the account (owner and group of
// its passwd entry) with mode 0600, so that account's enforcer can write it and
// other accounts cannot read it.
class AccountFiles {
public:
    explicit AccountFiles(const ProgramFolder& programFolder);

    // The account's log database: "Log/Log_<account>.mdb".
    QString logDatabasePath(const QString& account) const;
    // The account's user hive: "Registry/HKCU/<account>.reg".
    QString hivePath(const QString& account) const;

    // Copies the log template to the account's log database when it is missing.
    // Returns whether the log database exists afterwards.
    bool ensureLogDatabase(const QString& account) const;
    // Creates an empty user hive when the account has none. Returns whether it
    // exists afterwards.
    bool ensureHive(const QString& account) const;

private:
    ProgramFolder folder_;
};

// Gives a file to an account: owner and group of the account's passwd entry,
// mode 0600. False when the account is unknown or the change fails (the file
// then keeps the mode 0600 if that could be set).
bool giveFileToAccount(const QString& path, const QString& account);

}  // namespace keldrin::config

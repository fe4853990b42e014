#pragma once

#include "platform/Clock.h"
#include "platform/database/Connection.h"
#include "shared/UserPolicy.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace keldrin::config {

// The profile-wide settings as the main window and the profile editor hold them.
struct MainSettingsInput {
    bool passwordEditorOpen = false;  // the save comes from the profile editor's Apply
    QString password;  // the editor's "Password" field, as typed
    QString hint;  // the editor's "Hint to restore password" field
    bool enableStat = false;
    bool makeScreens = false;
    QTime screenPeriod{0, 0};
    QString screenFolder;
};

// The profile database of the configuration program: reads and writes the
// profile at the current path. Every operation connects to the file anew and
// closes the connection when it is done, so the file is never held open between
// events and a deleted or replaced profile is noticed at once.
//
// Values are written in one fixed form whatever the locale: times as
// "hh:mm:ss" on the 24-hour clock, numbers with "." as decimal point; every
// literal goes through the quoting helper of the database layer.
//
// Failures throw DatabaseError with the engine's message (a missing file is
// one); a failed save changes nothing in the file.
//
// The profiles folder is writable by root alone, so its paths are trusted.
class ProfileStore {
public:
    explicit ProfileStore(const Clock& clock);

    void setPath(const QString& path) { path_ = path; }
    const QString& path() const { return path_; }
    // Whether a file exists at the current path.
    bool fileExists() const;

    // The first row of "select * from main"; defaults (empty password) when the
    // table is empty.
    ProfileSettings readSettings();
    // The account's row of "select * from users where [names]=..."; nullopt
    // when the account has no row.
    std::optional<UserPolicy> readUser(const QString& account);

    // Writes table main and, when given, the account's Users row, in one
    // transaction. main: updated when it has a row (the password and hint only
    // when the profile editor is open: its password is then hashed), inserted
    // with the editor's fields as they stand when it is empty. The user row:
    // updated when it exists, inserted otherwise. A password remembered by
    // rememberLogin is hashed anew in the same transaction. The change is made
    // in a copy beside the profile ("<profile>.new-<pid>", removed on failure)
    // that then replaces it under its name with its owner and mode, so a
    // reader holding the profile open never blocks a save and sees no
    // half-made change; the enforcer's watch sees a new file.
    void save(const MainSettingsInput& main, const std::optional<UserPolicy>& user);
    // Writes the account's Users row alone (updated, or inserted when it has
    // none), through a copy as save() does; table main is left as it is.
    void saveUser(const UserPolicy& user);

    // The profile was opened with `typed`, which matched the stored password
    // `stored`. When that value is a legacy plain text or a hash of fewer
    // rounds than new hashes have, the next save writes a new hash of `typed`
    // (only while the profile still holds `stored`); the text is forgotten
    // then, and when another profile is opened.
    void rememberLogin(const QString& stored, const QString& typed);

private:
    struct Login {
        QString path;
        QString stored;
        QString typed;
    };

    void connect();
    // A copy of the profile beside it; its path.
    QString copyBeside();
    // Renames the copy over the profile, keeping the profile's owner and mode.
    void putInPlace(const QString& copy);
    // Runs `change` in one transaction on a copy of the profile, then puts the
    // copy in place; on failure the copy is removed and the profile untouched.
    void changeInCopy(const std::function<void()>& change);
    // The account's row, updated or inserted, in the open transaction.
    void writeUser(const UserPolicy& user);

    Connection connection_;
    QString path_;
    std::optional<Login> upgrade_;  // a password to hash anew at the next save
};

// The time text written for a time column or the screenshot period:
// "hh:mm:ss" of the value's time of day.
QString profileTimeText(const DateTime& value);
// The number text written for a number column: C notation, up to 15
// significant digits ("100", "2.5").
QString profileNumberText(double value);
// The 47 literals of a Users write, in column order, made from the one table
// of Users columns.
QStringList userLiterals(const UserPolicy& policy);

}  // namespace keldrin::config

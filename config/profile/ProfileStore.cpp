/*
 * Reads table main and one account's Users row of the profile database, and writes them through a
 * copy that then replaces the profile. Each read connects, runs one query and closes. Each write
 * goes through changeInCopy: copyBeside makes the copy, the change runs in one transaction on it,
 * and putInPlace renames it over the profile. save() and saveUser() pass lambdas that call
 * writeUser on the copy's open connection. upgrade_, set by rememberLogin, carries a matched login
 * to the next save of the same path.
 */
#include "config/profile/ProfileStore.h"

#include "platform/database/JetDialect.h"
#include "platform/database/Query.h"
#include "platform/os/FileReplacement.h"
#include "shared/ProfilePassword.h"
#include "shared/ProfileStatements.h"
#include "shared/TimeText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace keldrin::config {

QString profileTimeText(const DateTime& value)
{
    return value.timePart().format(QStringLiteral("hh:nn:ss"));
}

QString profileNumberText(double value)
{
    // The number uses the C locale, so the decimal point is '.' whatever the system locale; 'g'
    // drops trailing zeros, so 2.50 gives "2.5" and 100.0 gives "100".
    return QString::number(value, 'g', 15);
}

QStringList userLiterals(const UserPolicy& policy)
{
    QStringList literals;
    // Each column holds a pointer to a UserPolicy member, and the visitor picks the literal form
    // from that member's type, so the list follows the order of usersColumns().
    for (const UsersColumn& column : usersColumns()) {
        std::visit(
            [&](auto member) {
                const auto& value = policy.*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>)
                    literals << jetBool(value);
                else if constexpr (std::is_same_v<Value, DateTime>)
                    literals << jetQuoted(profileTimeText(value));
                else if constexpr (std::is_same_v<Value, double>)
                    literals << jetQuoted(profileNumberText(value));
                else
                    literals << jetQuoted(value);
            },
            column.member);
    }
    return literals;
}

ProfileStore::ProfileStore(const Clock& clock) : connection_(clock) {}

bool ProfileStore::fileExists() const
{
    return QFileInfo(path_).isFile();
}

void ProfileStore::connect()
{
    // Closing first drops any connection left by an earlier operation, so a profile replaced
    // meanwhile is opened anew.
    connection_.close();
    connection_.open(profiledb::editorConnectionText(path_), OpenMode::ReadWrite);
}

ProfileSettings ProfileStore::readSettings()
{
    connect();
    Query query(connection_, profiledb::MainData);
    query.open();
    ProfileSettings settings = readProfileSettings(query);
    connection_.close();
    return settings;
}

std::optional<UserPolicy> ProfileStore::readUser(const QString& account)
{
    connect();
    Query query(connection_, profiledb::selectUser(account));
    query.open();
    std::optional<UserPolicy> policy;
    if (!query.isEmpty())
        policy = readUserPolicy(query);
    connection_.close();
    return policy;
}

namespace {

// The password as stored: a salted hash; the empty text stays empty (an empty
// main table and an empty password both open with the empty text).
QString storedPassword(const QString& typed)
{
    return typed.isEmpty() ? QString() : hashProfilePassword(typed);
}

void bindMainSettings(Query& query, const MainSettingsInput& main)
{
    query.setParam(QStringLiteral("enablestat"), main.enableStat);
    query.setParam(QStringLiteral("makescreen"), main.makeScreens);
    // Qt's "HH:mm:ss" is the 24-hour form, so a period of 1 hour 30 minutes is written as
    // "01:30:00".
    query.setParam(QStringLiteral("screentime"), main.screenPeriod.toString(QStringLiteral("HH:mm:ss")));
    query.setParam(QStringLiteral("screenpath"), main.screenFolder);
}

}  // namespace

void ProfileStore::writeUser(const UserPolicy& user)
{
    // This uses the connection that changeInCopy opened on the copy, inside its transaction;
    // calling connect() here would close that connection.
    Query userRead(connection_, profiledb::selectUser(user.names));
    userRead.open();
    const QStringList literals = userLiterals(user);
    // With no row, every literal goes to the insert; with a row, the first literal is left out of
    // the update and the row is chosen by user.names instead.
    Query write(connection_, userRead.isEmpty() ? profiledb::insertUser(literals)
                                                : profiledb::updateUser(literals.mid(1), user.names));
    write.execute();
}

void ProfileStore::saveUser(const UserPolicy& user)
{
    changeInCopy([&] { writeUser(user); });
}

void ProfileStore::rememberLogin(const QString& stored, const QString& typed)
{
    // The path is kept with the login so that save() can drop the login once another profile is in
    // use.
    if (profilePasswordNeedsNewHash(stored))
        upgrade_ = Login{path_, stored, typed};
    else
        upgrade_.reset();
}

QString ProfileStore::copyBeside()
{
    // The pid in the name keeps the copies of two running editors apart.
    const QString copy = QStringLiteral("%1.new-%2").arg(path_).arg(QCoreApplication::applicationPid());
    QFile::remove(copy);  // left by an earlier save that failed half-way
    connect();
    try {
        // A consistent copy whatever other connections read meanwhile.
        connection_.executeScript(QStringLiteral("VACUUM INTO ") + jetQuoted(copy));
    } catch (...) {
        // The copy is removed as well, so a failed copy leaves no file behind.
        connection_.close();
        QFile::remove(copy);
        throw;
    }
    connection_.close();
    return copy;
}

void ProfileStore::putInPlace(const QString& copy)
{
    try {
        replaceKeepingOwnerAndMode(copy, path_);
    } catch (const FileReplacementError& error) {
        throw DatabaseError(QStringLiteral("cannot save the profile: %1").arg(QString::fromUtf8(error.what())).toStdString());
    }
}

void ProfileStore::changeInCopy(const std::function<void()>& change)
{
    // The enforcers of all accounts read the profile, and a reader's open
    // transaction would keep a write from finishing. So the change is made in a
    // copy beside the profile and the copy renamed over it: no reader blocks a
    // save, and every reader sees the old profile or the new one whole.
    const QString copy = copyBeside();
    try {
        connection_.open(profiledb::editorConnectionText(copy), OpenMode::ReadWrite);
        connection_.begin();
        change();
        connection_.commit();
    } catch (...) {
        // A failure before begin() or after commit() leaves no transaction to roll back, hence the
        // check.
        if (connection_.inTransaction())
            connection_.rollback();
        connection_.close();
        QFile::remove(copy);
        throw;
    }
    connection_.close();
    putInPlace(copy);
}

void ProfileStore::save(const MainSettingsInput& main, const std::optional<UserPolicy>& user)
{
    // A login remembered for another profile must not change this profile's password.
    if (upgrade_ && upgrade_->path != path_)
        upgrade_.reset();
    changeInCopy([&] {
        Query mainRead(connection_, profiledb::MainData);
        mainRead.open();
        // This is decided from the row as it stands in the copy, before the writes below. It needs
        // a row in main, no password coming from the editor, and a stored value still equal to the
        // one the login matched.
        const bool upgrading = upgrade_ && !mainRead.isEmpty() && !main.passwordEditorOpen
            && readProfileSettings(mainRead).password == upgrade_->stored;
        if (mainRead.isEmpty()) {
            Query insert(connection_,
                         profiledb::insertMain(storedPassword(main.password), main.hint, main.enableStat,
                                               main.makeScreens, main.screenPeriod.toString(QStringLiteral("HH:mm:ss")),
                                               main.screenFolder));
            insert.execute();
        } else if (main.passwordEditorOpen) {
            Query update(connection_, profiledb::UpdateMainWithPassword);
            update.setParam(QStringLiteral("password"), storedPassword(main.password));
            update.setParam(QStringLiteral("hintpass"), main.hint);
            bindMainSettings(update, main);
            update.execute();
        } else {
            Query update(connection_, profiledb::UpdateMainWithoutPassword);
            bindMainSettings(update, main);
            update.execute();
        }
        // This runs after the main update, so the new hash of the typed password is the value that
        // stays in the row.
        if (upgrading) {
            Query update(connection_, profiledb::UpdateMainPassword);
            update.setParam(QStringLiteral("password"), storedPassword(upgrade_->typed));
            update.execute();
        }
        if (user)
            writeUser(*user);
    });
    // Written, replaced by the editor's password, or changed by someone else.
    upgrade_.reset();
}

}  // namespace keldrin::config

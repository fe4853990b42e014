#pragma once

#include "platform/FileIdentity.h"
#include "platform/os/SharedFolder.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace keldrin {

class Hive;
struct HiveValue;

enum class RegistryRoot {
    LocalMachine,
    CurrentUser
};

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The registry: keys holding named string (REG_SZ) and 32-bit integer
// (REG_DWORD) values. Key paths are written with "\" between levels
// ("Software\ZRNUtils\ZRNKD\MainSettings"); key and value names compare without
// regard to letter case and keep the case they were created with.
//
// Each root is one hive file in the text form of a registry export:
//   <folder>/HKLM.reg               HKEY_LOCAL_MACHINE
//   <folder>/HKCU/<account>.reg     HKEY_CURRENT_USER of `account`
// (UTF-8, LF line ends when written; Hive.h describes the form and what a reader
// accepts). The value name "" is the key's default value ("@"); the empty key path
// is the root key, which always exists.
//
// Readers see a whole file (writes replace the file atomically); writers take an
// advisory lock (flock on "<hive>.lock") for their read-modify-write, so writers
// in several processes never lose each other's values. A write that would not
// change the stored value does not touch the file. A written hive keeps the
// permissions of the file it replaces; each write makes the file's modification
// time later than the previous one, so a changed hive always has a new identity.
//
// The folder of the user hives is writable by every account, so a hive or lock
// file is never opened through a symbolic link, nor as anything but a regular
// file: such a hive reads as empty and a write to it throws (the configuration
// program moves it aside when it makes the account's hive, see SharedFolder).
//
// Reads never throw: a missing or unreadable hive reads as empty. Each object
// caches the parsed hive of each root while the file's identity (device, inode,
// size, modification time) stays the same. An object is used by one thread at a
// time (the cache makes even the const reads mutate it).
class Registry {
public:
    // folder: the program folder's "Registry" folder; account: whose HKCU hive is used.
    Registry(QString folder, QString account);

    // nullopt when the key or the value is missing, or the value has the other type.
    std::optional<QString> readString(RegistryRoot root, const QString& keyPath, const QString& name) const;
    std::optional<quint32> readDword(RegistryRoot root, const QString& keyPath, const QString& name) const;
    bool keyExists(RegistryRoot root, const QString& keyPath) const;
    // Names of the values of a key, in file order; empty when the key is missing.
    QStringList valueNames(RegistryRoot root, const QString& keyPath) const;

    // Create every missing key on the path and set the value (replacing a value of
    // the same name, whatever its type). Throws RegistryError when the hive cannot
    // be written; the hive file is then unchanged.
    void writeString(RegistryRoot root, const QString& keyPath, const QString& name, const QString& value);
    void writeDword(RegistryRoot root, const QString& keyPath, const QString& name, quint32 value);
    // Removes a value; a missing key or value is not an error.
    void deleteValue(RegistryRoot root, const QString& keyPath, const QString& name);

    // The hive file of a root (created on first write).
    QString hivePath(RegistryRoot root) const;

    // Makes sure the account's user hive is a regular file of `owner` with mode
    // 0600, an empty hive when it is missing. The folder of the user hives is
    // writable by every account, so whatever else stands at the hive's name is
    // moved aside first (SharedFolder::ensureFile); a root caller gives the
    // hive to its account this way. Returns what was done; throws RegistryError.
    SharedFolder::Outcome ensureUserHive(const FileOwner& owner);

private:
    struct CachedHive {
        // All zero for a missing file; nullopt when the hive must be read again.
        std::optional<FileIdentity> identity;
        std::shared_ptr<const Hive> hive;
    };

    // The current content of the hive of `root`, parsed again only when the
    // file's identity changed.
    const Hive& hive(RegistryRoot root) const;
    // Sets a value unless the key already holds it (checked first without the lock).
    void store(RegistryRoot root, const QString& keyPath, const HiveValue& value);
    // Under the writers' lock: reads the hive, applies `change` (which returns
    // whether it changed anything) and, when it did, replaces the file.
    void modify(RegistryRoot root, const std::function<bool(Hive&)>& change);

    QString folder_;
    QString account_;
    mutable std::array<CachedHive, 2> cache_;
};

}  // namespace keldrin

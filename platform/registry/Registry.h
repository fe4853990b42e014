#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace keldrin {

enum class RegistryRoot { LocalMachine, CurrentUser };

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
// Readers see a whole file (writes replace the file atomically); writers take an
// advisory lock for their read-modify-write, so writers in several processes never
// lose each other's values. A write that would not change the stored value does
// not touch the file.
class Registry {
public:
    // folder: the program folder's "Registry" folder; account: whose HKCU hive is used.
    Registry(QString folder, QString account);

    // nullopt when the key or the value is missing, or the value has the other type.
    std::optional<QString> readString(RegistryRoot root, const QString& keyPath,
                                      const QString& name) const;
    std::optional<quint32> readDword(RegistryRoot root, const QString& keyPath,
                                     const QString& name) const;
    bool keyExists(RegistryRoot root, const QString& keyPath) const;
    // Names of the values of a key, in file order; empty when the key is missing.
    QStringList valueNames(RegistryRoot root, const QString& keyPath) const;

    // Create every missing key on the path and set the value (replacing a value of
    // the same name, whatever its type). Throws RegistryError when the hive cannot
    // be written; the hive file is then unchanged.
    void writeString(RegistryRoot root, const QString& keyPath, const QString& name,
                     const QString& value);
    void writeDword(RegistryRoot root, const QString& keyPath, const QString& name,
                    quint32 value);
    // Removes a value; a missing key or value is not an error.
    void deleteValue(RegistryRoot root, const QString& keyPath, const QString& name);

    // The hive file of a root (created on first write).
    QString hivePath(RegistryRoot root) const;

private:
    QString folder_;
    QString account_;
};

}  // namespace keldrin

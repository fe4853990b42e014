#pragma once

#include "platform/ProgramFolder.h"

#include <QString>

#include <stdexcept>

namespace keldrin {
class Registry;
}

namespace keldrin::config {

// Registers the enforcer of this program folder to start at every log-on:
//  - the value "KDNOE" (the folder's kdnwatch) under HKEY_LOCAL_MACHINE
//    "Software\Microsoft\Windows\CurrentVersion\Run"; a value "WKDNOE" left
//    there by an earlier version is removed: it named a companion program
//    this system does not deliver (the guard, a service of its own, watches
//    that the enforcer runs);
//  - the XDG autostart entry "kdnwatch.desktop" in `autostartFolder` (the
//    system-wide folder by default), which is what starts the enforcer at every
//    log-on of every account on a Linux desktop.
// Throws RegistryError when the hive cannot be written and AutostartError when
// the entry cannot be written.
class StartupRegistration {
public:
    static inline const QString kSystemAutostartFolder = QStringLiteral("/etc/xdg/autostart");
    static inline const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    static inline const QString kEntryName = QStringLiteral("kdnwatch.desktop");

    StartupRegistration(const ProgramFolder& programFolder, QString autostartFolder = kSystemAutostartFolder);

    void registerEnforcer(Registry& registry) const;

    QString enforcerPath() const;
    QString entryPath() const;

private:
    ProgramFolder folder_;
    QString autostartFolder_;
};

class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of the autostart entry that runs `program` (its path quoted as a
// desktop entry's Exec line requires).
QString autostartEntryText(const QString& program);

}  // namespace keldrin::config

#pragma once

#include <QString>

namespace keldrin {

// Who runs the program and who logged on last.
class Accounts {
public:
    virtual ~Accounts() = default;
    // The account name of the user running this process (no domain part).
    virtual QString processUserName() const = 0;
    // The account that logged on last: the registry value "LastLoggedOnUser"
    // (HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Authentication\LogonUI)
    // without its first two characters when the value is present, else the newest
    // user log-in record of the system; empty when neither gives a name.
    virtual QString lastLoggedOnUser() const = 0;
};

// The account name of the user running this process, from the passwd entry of
// its effective user id (the number itself when there is no entry).
QString systemProcessUserName();

// Whether this process may administer the machine: its effective user is root.
bool processIsAdministrator();

}  // namespace keldrin

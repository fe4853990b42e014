#pragma once

#include "platform/os/Shell.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace keldrin {

// The account whose desktop opens documents for a program running as root.
struct DesktopAccount {
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
    QString home;
};

// Opens a document or address with the desktop's opener, /usr/bin/xdg-open,
// started detached (never looked up through PATH). False when it cannot start.
//
// Given a desktop account, the opener runs as that account (through
// /usr/bin/setpriv, with its own groups, home and session bus): a program
// running as root opens help pages and web pages in the browser of the
// administrator who started it, as browsers refuse to run as root in another
// account's session. Only the display and language of this process's
// environment go with it.
class LinuxShell final : public Shell {
public:
    static constexpr const char* kOpener = "/usr/bin/xdg-open";
    static constexpr const char* kSetPrivilege = "/usr/bin/setpriv";

    LinuxShell() = default;
    explicit LinuxShell(std::optional<DesktopAccount> account) : account_(std::move(account)) {}

    bool open(const QString& target) override;

    // What open() starts for `target`.
    struct Command {
        QString program;
        QStringList arguments;
        // Empty: this process's environment.
        std::optional<QProcessEnvironment> environment;
    };
    Command command(const QString& target, const QProcessEnvironment& current) const;

    // The administrator who started this root process through pkexec (its
    // PKEXEC_UID, set by pkexec itself); nullopt when the process is not
    // root, was not started so, or the account is root or unknown.
    static std::optional<DesktopAccount> pkexecCaller();

private:
    std::optional<DesktopAccount> account_;
};

}  // namespace keldrin

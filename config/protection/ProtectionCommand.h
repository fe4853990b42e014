#pragma once

#include "config/protection/PathProtection.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

namespace keldrin {
class Registry;
}

namespace keldrin::config {

class ProfileStore;

// What the parent is told after closing or opening paths: the objects
// changed, the links left alone, when closing the objects the account owns
// (an entry does not bind an owner, so they stay open to it), and the
// failures: how many, and the first with its path and reason.
QStringList accessReportLines(const AccessReport& report, AccessKind kind, const QString& account);

// The list of protected paths in an account's policy row: `path` added at
// the end (closing) or every item naming it removed (opening), as the
// "Folders && Files" tab keeps it. Throws DatabaseError when the profile
// cannot be read or written. False, with nothing written, when the account
// has no row.
bool keepInPolicyRow(ProfileStore& store, const QString& account, const QString& path, AccessKind kind);

// What the command line's --protect and --unprotect use.
struct ProtectionCommandContext {
    ProgramFolder folder;
    Registry& registry;  // the machine hive: the active profile
    const Clock& clock;
    AccessObjects& objects;
    // An account's identifier from its name (tests give made-up accounts).
    std::function<std::optional<AccountId>(const QString&)> accountId = GetAccountSid;
};

// zrnkd --protect ACCOUNT PATH (kind Deny) and --unprotect ACCOUNT PATH
// (Allow): does what "Add Folder"/"Add File" and "Remove" do, the list in the
// account's row of the active profile included, without a window. A
// relative path is taken from the current folder ("." and ".." read as
// written). Writes the report to
// `out` and problems to `err`. Returns 0 when every object was changed, 1
// when one failed, 2 when nothing was done (unknown account, refused path).
int runProtectionCommand(AccessKind kind, const QString& account, const QString& path,
                         const ProtectionCommandContext& context, QTextStream& out, QTextStream& err);

}  // namespace keldrin::config

#pragma once

#include "config/protection/AccessJob.h"
#include "config/protection/PathProtection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace keldrin::config {

class Prompter;
class WaitWindow;

// What closing folders and files from the window uses.
struct FolderProtectionServices {
    AccessObjects& objects;  // outlives the protection
    ProgramFolder folder;
    Prompter& prompter;
    // An account's identifier from its name (tests give made-up accounts).
    std::function<std::optional<AccountId>(const QString&)> accountId = GetAccountSid;
};

// The work behind "Add Folder", "Add File", "Remove", "Remove All" and the
// "Add" of the deny list of programs, shared by the pages that hold those
// buttons: the access lists change at once (not at the next save), on a
// thread of their own while the wait window shows the count of objects done.
// One run at a time: while one runs, nothing else is started. At the end,
// one message when an object failed (how many, the first with its path and
// reason) or, when closing, when the account owns some of the objects (they
// stay open to it). Every call names the account it acts for (the account
// shown); an empty name does nothing.
class FolderProtection final : public QObject {
    Q_OBJECT
public:
    // `window` centres the wait window and owns it, the dialogs and the protection.
    FolderProtection(FolderProtectionServices services, QWidget* window);
    ~FolderProtection() override;

    bool busy() const { return job_.running(); }
    WaitWindow& waitWindow() { return *wait_; }

    // "Add Folder" and "Add File": the folder dialog FD or the file dialog
    // OD, then protect() on the path chosen.
    void addFolder(const QString& account);
    void addFile(const QString& account);
    // Closes `path` to the account. A refused path (the root folder, the
    // program folder, a relative path) is told in a message and not listed;
    // otherwise `listed` comes first, then the walk. False when nothing was
    // started.
    bool protect(const QString& account, const QString& path);
    // Opens `paths` to the account again. True when the list may drop them:
    // the walk started, or the account is unknown to the system (nothing on
    // disk can be changed for it; a message says so). False without paths
    // (no wait window is shown) or while a run goes on.
    bool unprotect(const QString& account, const QStringList& paths);

signals:
    // `path` joins the list of protected paths ("Deny access for this folders or files").
    void listed(const QString& path);
    // A run ended (after its message, if any).
    void finished(const keldrin::config::AccessReport& report);

private:
    // The account's identifier; none (with a message) when the system does
    // not know it, or for root, whom no entry binds.
    std::optional<AccountId> resolveAccount(const QString& account);
    bool run(const QString& account, AccountId id, const QList<AccessJob::Step>& steps, AccessKind kind);
    void onFinished(const AccessReport& report);
    std::optional<QString> choosePath(const QString& objectName, bool folder);

    FolderProtectionServices services_;
    QWidget* window_;
    WaitWindow* wait_;
    AccessJob job_;
    AccessKind runKind_ = AccessKind::Deny;
    QString runAccount_;
};

}  // namespace keldrin::config

/*
 * Carries out adding and removing protected paths for one account. A non-native dialog picks a
 * path, PathProtection may refuse it, and the account name is resolved to an identifier. An
 * AccessJob then walks the objects while the wait window polls its progress. runKind_ and
 * runAccount_ remember what the current run does so that onFinished can word its report, and
 * busy() is checked at every entry point so a second run is never started over the first.
 */
#include "config/window/FolderProtection.h"

#include "config/profile/ProfileFlow.h"
#include "config/protection/ProtectionCommand.h"
#include "config/window/Prompter.h"
#include "config/window/WaitWindow.h"
#include "shared/language/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace keldrin::config {

namespace {

const QString& kTitle = ProfileFlow::kApplicationTitle;

}  // namespace

// job_ is built from services_ members, which works because services_ is declared before job_. The
// wait window and this object are both children of window.
FolderProtection::FolderProtection(FolderProtectionServices services, QWidget* window)
    : QObject(window), services_(std::move(services)), window_(window), wait_(new WaitWindow(window)),
      job_(services_.objects, services_.folder)
{
    connect(&job_, &AccessJob::finished, this, &FolderProtection::onFinished);
}

FolderProtection::~FolderProtection() = default;

// The dialog is run through the prompter, not exec(). A rejected dialog or an empty selection
// gives no path, and only the first selected entry is used.
std::optional<QString> FolderProtection::choosePath(const QString& objectName, bool folder)
{
    QFileDialog dialog(window_, folder ? QStringLiteral("Select folder") : QStringLiteral("Select file"));
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("All files (*)"));
    }
    if (services_.prompter.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void FolderProtection::addFolder(const QString& account)
{
    // Busy is checked before the dialog opens so no choice is asked for during a run; protect()
    // checks again on its own.
    if (busy() || account.isEmpty())
        return;
    if (const std::optional<QString> path = choosePath(QStringLiteral("FD"), true))
        protect(account, *path);
}

void FolderProtection::addFile(const QString& account)
{
    if (busy() || account.isEmpty())
        return;
    if (const std::optional<QString> path = choosePath(QStringLiteral("OD"), false))
        protect(account, *path);
}

std::optional<AccountId> FolderProtection::resolveAccount(const QString& account)
{
    const std::optional<AccountId> id = services_.accountId(account);
    // An identifier of 0 is refused like an unknown account, but with the administrator message
    // instead.
    if (id && *id != 0)
        return id;
    services_.prompter.message(window_, QMessageBox::Warning, kTitle,
                               uiMessage(id ? QStringLiteral("No access entry binds the administrator %1: nothing "
                                                             "was changed.")
                                            : QStringLiteral("The account %1 is not known to the system: no access "
                                                             "entry was changed."))
                                   .arg(account));
    return std::nullopt;
}

bool FolderProtection::protect(const QString& account, const QString& chosen)
{
    if (busy() || account.isEmpty())
        return false;
    // The refusal and the account check both come before listed, so a refused path or an unknown
    // account never reaches the list.
    const QString path = normalizedProtectionPath(chosen);
    const QString refused = PathProtection(services_.objects, services_.folder).refusal(path);
    if (!refused.isEmpty()) {
        services_.prompter.message(window_, QMessageBox::Warning, kTitle, refused);
        return false;
    }
    const std::optional<AccountId> id = resolveAccount(account);
    if (!id)
        return false;
    emit listed(path);
    return run(account, *id, {{path, AccessKind::Deny}}, AccessKind::Deny);
}

bool FolderProtection::unprotect(const QString& account, const QStringList& paths)
{
    if (busy() || paths.isEmpty() || account.isEmpty())
        return false;
    const std::optional<AccountId> id = resolveAccount(account);
    // Returns true although nothing ran: resolveAccount has already shown its message, and the
    // caller may drop the paths.
    if (!id)
        return true;
    QList<AccessJob::Step> steps;
    for (const QString& path : paths)
        steps.append({path, AccessKind::Allow});
    return run(account, *id, steps, AccessKind::Allow);
}

bool FolderProtection::run(const QString& account, AccountId id, const QList<AccessJob::Step>& steps,
                           AccessKind kind)
{
    // When the job refuses to start, runKind_ and runAccount_ keep the previous run's values and
    // no wait window appears.
    if (!job_.start(id, steps))
        return false;
    runKind_ = kind;
    runAccount_ = account;
    wait_->start([this] { return job_.objectsDone(); });
    return true;
}

void FolderProtection::onFinished(const AccessReport& report)
{
    wait_->stop();
    // A report is shown on failure, as a Warning, or for a Deny run when the account owns some
    // objects, as Information since the run succeeded. A clean run shows nothing.
    if (!report.succeeded() || (runKind_ == AccessKind::Deny && report.ownedByAccount > 0))
        services_.prompter.message(window_, report.succeeded() ? QMessageBox::Information : QMessageBox::Warning,
                                   kTitle, accessReportLines(report, runKind_, runAccount_).join(QLatin1Char('\n')));
    emit finished(report);
}

}  // namespace keldrin::config

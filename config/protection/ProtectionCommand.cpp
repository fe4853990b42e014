/*
 * Runs the --protect and --unprotect commands and formats their reports. The account name is
 * turned into an identifier, the given path is made absolute and checked with
 * PathProtection::refusal, the walk runs, and its AccessReport is printed as lines. Only after the
 * walk is the path added to or removed from the account's list in the active profile. A problem
 * there is written to `err` without changing the exit code, which the walk alone decides.
 */
#include "config/protection/ProtectionCommand.h"

#include "config/profile/ProfileFolder.h"
#include "config/profile/ProfileSelection.h"
#include "config/profile/ProfileStore.h"
#include "platform/database/DatabaseError.h"
#include "shared/PolicyList.h"

#include <QDir>
#include <QTextStream>

namespace keldrin::config {

namespace {

QString objects(qint64 count)
{
    // Example: 1 gives "1 object"; 0 and 3 give "0 objects" and "3 objects".
    return count == 1 ? QStringLiteral("1 object") : QStringLiteral("%1 objects").arg(count);
}

}  // namespace

QStringList accessReportLines(const AccessReport& report, AccessKind kind, const QString& account)
{
    QStringList lines;
    lines << QStringLiteral("%1 changed.").arg(objects(report.changed));
    if (report.linksLeft > 0)
        lines << QStringLiteral("%1 symbolic link(s) inside were left as they are.").arg(report.linksLeft);
    // Owned objects are reported only for Deny. Only the first failure is named here; the caller
    // prints the others.
    if (kind == AccessKind::Deny && report.ownedByAccount > 0)
        lines << QStringLiteral("%1 owns %2 of them, which stay open to it: an access entry does not bind the "
                                "owner of an object.")
                     .arg(account)
                     .arg(report.ownedByAccount);
    if (!report.succeeded()) {
        const AccessFailure& first = report.failures.front();
        lines << QStringLiteral("%1 could not be changed; the first: %2: %3")
                     .arg(objects(report.failures.size()), first.path, first.reason);
    }
    return lines;
}

bool keepInPolicyRow(ProfileStore& store, const QString& account, const QString& path, AccessKind kind)
{
    std::optional<UserPolicy> row = store.readUser(account);
    // With no row for the account, nothing is written and the caller warns.
    if (!row)
        return false;
    QStringList items = TextToList(row->disabledFolders);
    // Items are compared in normalized form, so opening "/a/b/" also removes a listed "/a/b".
    const QString item = normalizedProtectionPath(path);
    if (kind == AccessKind::Deny)
        items << item;
    else
        items.removeIf([&](const QString& listed) { return normalizedProtectionPath(listed) == item; });
    row->disabledFolders = ListToText(items);
    // The row is saved even when opening found nothing to remove.
    store.saveUser(*row);
    return true;
}

int runProtectionCommand(AccessKind kind, const QString& account, const QString& given,
                         const ProtectionCommandContext& context, QTextStream& out, QTextStream& err)
{
    const std::optional<AccountId> id = context.accountId(account);
    if (!id) {
        err << "zrnkd: there is no account named " << account << '\n';
        return 2;
    }
    // User id 0 is refused before any path is looked at.
    if (*id == 0) {
        err << "zrnkd: " << account << " is the administrator, whom no access entry binds\n";
        return 2;
    }
    // An empty argument stays empty, so refusal reports it as no path instead of it becoming the
    // current folder; any other argument is made absolute and has "." and ".." collapsed as text.
    const QString path = given.isEmpty() ? given : QDir::cleanPath(QDir::current().absoluteFilePath(given));
    PathProtection protection(context.objects, context.folder);
    if (const QString refused = protection.refusal(path); !refused.isEmpty()) {
        err << "zrnkd: " << refused << '\n';
        return 2;
    }

    const AccessReport report =
        kind == AccessKind::Deny ? protection.protectPath(path, *id) : protection.unprotectPath(path, *id);
    out << (kind == AccessKind::Deny ? "Closing " : "Opening ") << path
        << (kind == AccessKind::Deny ? " to " : " again to ") << account << ":\n";
    for (const QString& line : accessReportLines(report, kind, account))
        out << "  " << line << '\n';
    // The first failure is already in the report lines.
    for (const AccessFailure& failure : report.failures.mid(1))
        out << "  " << failure.path << ": " << failure.reason << '\n';
    out.flush();

    const QString profileName = readProfileSelection(context.registry).text;
    const QString profilePath = ProfileFolder(context.folder).profilePath(profileName);
    ProfileStore store(context.clock);
    store.setPath(profilePath);
    // With no selected profile or no profile file, only a warning is written; the walk's changes
    // stay and still decide the exit code.
    if (profileName.isEmpty() || !store.fileExists()) {
        err << "zrnkd: no active profile: the list of protected paths is not kept\n";
    } else {
        try {
            if (!keepInPolicyRow(store, account, path, kind))
                err << "zrnkd: " << account << " has no policy in the profile " << profileName
                    << ": the list of protected paths is not kept (select the account in zrnkd and press Apply)\n";
        } catch (const DatabaseError& error) {
            err << "zrnkd: the list of protected paths is not kept: " << error.what() << '\n';
        }
    }
    // Profile problems never change the code: 1 only when the walk had a failure.
    return report.succeeded() ? 0 : 1;
}

}  // namespace keldrin::config

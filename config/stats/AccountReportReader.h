#pragma once

#include "config/stats/ReportReader.h"
#include "platform/ProgramFolder.h"

#include <QStringList>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace keldrin::config {

// Whose rights a report is read with, and where the account's files lie.
struct AccountIdentity {
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
};
using IdentityLookup = std::function<std::optional<AccountIdentity>(const QString& account)>;
// The account's passwd entry; nothing for an unknown account.
std::optional<AccountIdentity> passwdIdentity(const QString& account);

// Reads reports with the rights of the account they are about. The account
// writes its log and its recently-used list, so both may be hostile: the
// configuration program (root) never parses them itself. It starts the
// report reader (`readerProgram` with kReportReaderOption: zrnkd itself) as
// the account, without supplementary groups, with a bare environment and no
// descriptor of its own, and decodes the answer (ReportStream), at most
// 1 GiB within 10 minutes. What the reader leaves beside the log (its WAL and
// shared-memory files, indexes added) is the account's, as if its own
// enforcer had made it. Run by anyone but root, the reader keeps the
// caller's rights.
class AccountReportReader final : public ReportReader {
public:
    AccountReportReader(QString readerProgram, ProgramFolder folder, IdentityLookup lookup = passwdIdentity);

    // Throws ReportError: unknown account (or root, whose files are not read
    // this way), a reader that cannot be started or ends badly, and every
    // error the reader reports.
    ReportTable read(const ReportRequest& request) override;

private:
    QString readerProgram_;
    ProgramFolder folder_;
    IdentityLookup lookup_;
};

// The option that makes zrnkd the report reader:
//   zrnkd --report-reader KEY ACCOUNT FROM TO LOG RECENT-LIST
// (KEY a report's short key, FROM and TO "yyyy-MM-dd"). It writes the
// encoded report, or the reason there is none, to standard output.
inline constexpr char kReportReaderOption[] = "--report-reader";
// Runs the report reader with the arguments after the option; returns the
// exit status (0 when an answer was written).
int runReportReader(const QStringList& arguments);

}  // namespace keldrin::config

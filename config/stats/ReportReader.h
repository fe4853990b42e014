#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportTable.h"

#include <stdexcept>

namespace keldrin {
class Clock;
}

namespace keldrin::config {

// A report that could not be read; the message says why (the database
// engine's message where it has one).
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Where a report's data lies: the account's log database and its desktop's
// recently-used list.
struct ReportSources {
    QString logPath;
    QString recentListPath;
};

// Reads a report in this process. Query reports open the log (which must be
// a regular file, not a link; nothing is created) with the journal mode it
// has, first add the indexes the reports need where it lacks them (a log that
// is busy or damaged gets them at a later read) and run the report in one
// read transaction: rows another connection has not committed are not seen,
// and a log in WAL mode is never blocked for its writer. The reader never
// checkpoints, not even when it closes as the log's last connection: the log,
// its WAL and shared-memory files stay as the writer left them. "Most recent
// documnets" reads the recently-used list. Throws ReportError.
ReportTable readReport(const ReportRequest& request, const ReportSources& sources, const Clock& clock);

// What the statistics read reports through.
class ReportReader {
public:
    virtual ~ReportReader() = default;
    // The report asked for; throws ReportError.
    virtual ReportTable read(const ReportRequest& request) = 0;
};

}  // namespace keldrin::config

#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/export/ReportExport.h"

#include <QStringList>

#include <variant>

class QTextStream;

namespace keldrin::config {

class ReportReader;

// zrnkd --report NAME --account ACCOUNT --from YYYY-MM-DD --to YYYY-MM-DD --output FILE
struct ReportCommand {
    ReportRequest request;
    QString output;
    ExportFormat format = ExportFormat::Html;
};

inline constexpr char kReportOption[] = "--report";
// What --help says of the command.
QString reportCommandUsage();

// The command of the arguments (the option --report and what follows it):
// NAME a report's entry text or short key; the dates of the form
// YYYY-MM-DD, FROM not after TO; ACCOUNT a name without "/"; the format from
// FILE's extension (.html, .xls, .pdf, .csv). Each option once. The reason,
// when the arguments are not such a command.
std::variant<ReportCommand, QString> parseReportCommand(const QStringList& arguments);

// Reads the report and writes the file as the Statistic tab would export it.
// Returns 0, or 1 after one line on `errors` (the log could not be read, the
// file not written).
int runReportCommand(const ReportCommand& command, ReportReader& reader, QTextStream& errors);

}  // namespace keldrin::config

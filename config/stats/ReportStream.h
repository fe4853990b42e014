#pragma once

#include "config/stats/ReportTable.h"

#include <QByteArray>
#include <QString>

namespace keldrin::config {

// The bytes a report reader process hands back: a report, or the reason
// there is none. The reader runs with an account's rights and may have read
// a hostile log, so decoding checks every count and length against what is
// there and never trusts a size it has not seen.
QByteArray encodeReport(const ReportTable& table);
QByteArray encodeReportFailure(const QString& message);

// The report the bytes hold. Throws ReportError with the reader's message
// for a failure, or "the report reader's answer is malformed" for anything
// else that is not a whole report.
ReportTable decodeReport(const QByteArray& bytes);

}  // namespace keldrin::config

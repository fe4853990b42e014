#pragma once

#include "config/stats/export/ReportDocument.h"

#include <QByteArray>

namespace keldrin::config {

// The report as comma-separated values (RFC 4180) in UTF-8: the captions,
// then one record per row, every line ended by CR LF; a field holding a
// comma, a double quote, CR or LF is quoted, its quotes doubled. Values are
// in fixed forms for programs (isoText): "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss",
// "hh:mm:ss", whole numbers.
QByteArray csvReport(const ReportDocument& document);

}  // namespace keldrin::config

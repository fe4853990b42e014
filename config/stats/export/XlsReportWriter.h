#pragma once

#include "config/stats/export/ReportDocument.h"

#include <QByteArray>

namespace keldrin::config {

// The report as an Excel 97-2003 workbook: the sheet "Sheet 1", its first
// row the captions in bold, then one row per report row; counts as numbers,
// dates, date-times and durations as numbers in date and time formats, texts
// as texts; page footer "Page &P of &N". A report longer than a sheet holds
// (65,535 rows below the captions) goes on in "Sheet 2" and on, each with
// the captions.
QByteArray xlsReport(const ReportDocument& document);

}  // namespace keldrin::config

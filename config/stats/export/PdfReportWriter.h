#pragma once

#include "config/stats/export/ReportDocument.h"

class QIODevice;

namespace keldrin::config {

// The report as a PDF document on A4 paper, margins left 1.17, right 0.57,
// top and bottom 0.78 inches, all text in Arial 13 px (9.75 pt): a header
// line with the report's title, the captions (bold) above the rows on every
// page, texts wrapped within their columns, and a footer "Page n of m". The
// text is real text (selectable, extractable). Needs a QGuiApplication.
// Returns false when the document could not be written to `device`.
bool writePdfReport(const ReportDocument& document, QIODevice& device);

}  // namespace keldrin::config

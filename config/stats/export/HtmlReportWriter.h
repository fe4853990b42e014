#pragma once

#include "config/stats/export/ReportDocument.h"

#include <QByteArray>

namespace keldrin::config {

// The report as an HTML5 page in UTF-8: its title, then a table with a
// caption row (white on #336699) and the list's rows (odd ones on #FFFFCF),
// text in Arial 11px, #004080 outside the table, black in it. Every text (captions, cells, the
// title) is HTML-escaped: sites and program names come from the child's
// activity and must never become markup in the parent's browser.
QByteArray htmlReport(const ReportDocument& document);

}  // namespace keldrin::config

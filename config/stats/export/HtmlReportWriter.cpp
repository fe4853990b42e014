/*
 * Builds one HTML page as a single QString: the head template with the title in both of its
 * places, a caption row, one table row per report row with the document's cell texts, then the
 * tail, encoded to UTF-8.
 */
#include "config/stats/export/HtmlReportWriter.h"

namespace keldrin::config {

namespace {

const char kHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>%1</title>
<style>
body { background: #ffffff; color: #004080; font-family: Arial, sans-serif; font-size: 11px; }
a:link { color: red; } a:visited { color: purple; } a:active { color: blue; }
table { background: #ffffff; color: #000000; border-collapse: collapse; font-size: 11px; }
h1 { color: #004080; font-size: 13px; margin: 4px 0; }
th { background: #336699; color: #ffffff; text-align: left; padding: 2px 8px; }
td { padding: 2px 8px; }
tr.odd td { background: #FFFFCF; }
</style>
</head>
<body>
<br>
<h1>%1</h1>
<table>
)";

const char kTail[] = R"(</table>
<br>
</body>
</html>
)";

}  // namespace

QByteArray htmlReport(const ReportDocument& document)
{
    const ReportTable& table = document.table;
    // arg fills both %1 markers, in title and h1, with the escaped title; the template holds no
    // other % marker.
    QString page = QString::fromLatin1(kHead).arg(document.title().toHtmlEscaped());
    page += QStringLiteral("<thead><tr>");
    for (const ReportColumn& column : table.columns)
        page += QStringLiteral("<th>") + column.caption.toHtmlEscaped() + QStringLiteral("</th>");
    page += QStringLiteral("</tr></thead>\n<tbody>\n");
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        // Rows count from 0, so the second, fourth and later even-placed rows get the "odd" class
        // and its shading.
        page += r % 2 == 1 ? QStringLiteral("<tr class=\"odd\">") : QStringLiteral("<tr>");
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            page += QStringLiteral("<td>") + document.cellText(r, c).toHtmlEscaped() + QStringLiteral("</td>");
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</tbody>\n") + QLatin1String(kTail);
    return page.toUtf8();
}

}  // namespace keldrin::config

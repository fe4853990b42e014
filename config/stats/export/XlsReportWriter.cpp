/*
 * Turns a report table into sheets for the workbook writer. Column widths come from caption and
 * cell text lengths, each sheet gets a bold caption row, and cells are typed. Rows are split
 * across sheets when one would overflow.
 */
#include "config/stats/export/XlsReportWriter.h"

#include "config/stats/xls/Workbook.h"

#include <algorithm>

namespace keldrin::config {

namespace {

// One row of each sheet goes to the captions.
constexpr int kRowsPerSheet = xls::kMaxRows - 1;
constexpr int kMinColumnWidth = 10;
constexpr int kMaxColumnWidth = 80;

xls::Cell cellOf(const ReportValue& value, ColumnKind kind)
{
    if (const auto* text = std::get_if<QString>(&value))
        return {*text, xls::CellStyle::General};
    if (const auto* integer = std::get_if<qint64>(&value)) {
        if (kind == ColumnKind::Duration)
            return {static_cast<double>(*integer) / 86400.0, xls::CellStyle::Duration};
        return {static_cast<double>(*integer), xls::CellStyle::General};
    }
    // A double is passed on as it stands, and the column kind picks the date, date-time or plain
    // style.
    if (const auto* days = std::get_if<double>(&value)) {
        const xls::CellStyle style = kind == ColumnKind::Date ? xls::CellStyle::Date
            : kind == ColumnKind::DateTime                    ? xls::CellStyle::DateTime
                                                              : xls::CellStyle::General;
        return {*days, style};
    }
    return {};
}

}  // namespace

QByteArray xlsReport(const ReportDocument& document)
{
    const ReportTable& table = document.table;
    QList<xls::Cell> captions;
    QList<int> widths;
    for (const ReportColumn& column : table.columns) {
        captions.append({column.caption, xls::CellStyle::Bold});
        // A width is the text length plus 2, held to 10..80 characters: a 4-character caption
        // gives 10, a 30-character one gives 32.
        widths.append(std::clamp(static_cast<int>(column.caption.size()) + 2, kMinColumnWidth, kMaxColumnWidth));
    }
    for (qsizetype r = 0; r < table.rows.size(); ++r)
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            widths[c] =
                std::min(kMaxColumnWidth, std::max(widths[c], static_cast<int>(document.cellText(r, c).size()) + 2));

    QList<xls::Sheet> sheets;
    qsizetype next = 0;
    // This is a do-while, so an empty table still gives one sheet with the captions.
    do {
        xls::Sheet sheet;
        sheet.name = QStringLiteral("Sheet %1").arg(sheets.size() + 1);
        sheet.footer = QStringLiteral("Page &P of &N");
        sheet.columnWidths = widths;
        sheet.rows.append(captions);
        const qsizetype end = std::min<qsizetype>(table.rows.size(), next + kRowsPerSheet);
        for (; next < end; ++next) {
            const QList<ReportValue>& values = table.rows.at(next);
            QList<xls::Cell> row;
            for (qsizetype c = 0; c < table.columns.size(); ++c)
                row.append(c < values.size() ? cellOf(values.at(c), table.columns.at(c).kind) : xls::Cell{});
            sheet.rows.append(std::move(row));
        }
        sheets.append(std::move(sheet));
    } while (next < table.rows.size());
    return xls::workbookFile(sheets);
}

}  // namespace keldrin::config

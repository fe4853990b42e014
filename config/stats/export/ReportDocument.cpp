/*
 * Builds the saved form of a report and gives its title and cell texts, both formatted with the
 * document's own locale, as the list shows them.
 */
#include "config/stats/export/ReportDocument.h"

namespace keldrin::config {

ReportDocument ReportDocument::of(const ReportRequest& request, ReportTable table)
{
    ReportDocument document;
    document.kind = request.kind;
    document.account = request.account;
    document.from = request.from;
    document.to = request.to;
    document.table = std::move(table);
    return document;
}

QString ReportDocument::title() const
{
    return QStringLiteral("%1 - %2, %3 - %4")
        .arg(reportEntryText(kind), account, locale.toString(from, QLocale::ShortFormat),
             locale.toString(to, QLocale::ShortFormat));
}

QString ReportDocument::cellText(qsizetype row, qsizetype column) const
{
    const QList<ReportValue>& values = table.rows.at(row);
    // A row shorter than the column list gives an empty text for each missing cell, and the
    // column's kind picks the display format.
    return column < values.size() ? displayText(values.at(column), table.columns.at(column).kind, locale) : QString();
}

}  // namespace keldrin::config

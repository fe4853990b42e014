/*
 * Writes a report as CSV: a caption record, then one record per row with each cell in isoText's
 * fixed forms, all joined as text and encoded to UTF-8 at the end.
 */
#include "config/stats/export/CsvReportWriter.h"

namespace keldrin::config {

namespace {

QString csvField(const QString& text)
{
    // A field with none of the four special characters stays bare; for example, a"b,c becomes
    // "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QByteArray csvReport(const ReportDocument& document)
{
    const ReportTable& table = document.table;
    QString text;
    const auto endRecord = [&text](QStringList fields) {
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QStringList captions;
    for (const ReportColumn& column : table.columns)
        captions << csvField(column.caption);
    endRecord(captions);
    for (const QList<ReportValue>& row : table.rows) {
        QStringList fields;
        for (qsizetype c = 0; c < table.columns.size(); ++c)
            fields << csvField(c < row.size() ? isoText(row.at(c), table.columns.at(c).kind) : QString());
        endRecord(fields);
    }
    return text.toUtf8();
}

}  // namespace keldrin::config

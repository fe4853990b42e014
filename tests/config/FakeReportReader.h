#pragma once

#include "config/stats/ReportReader.h"
#include "platform/DateTime.h"

namespace keldrin::test {

// Answers every report with `rows` rows of a day and a duration, or with the
// error `failure`; records what was asked.
class FakeReportReader final : public config::ReportReader {
public:
    config::ReportTable read(const config::ReportRequest& request) override
    {
        requests.append(request);
        if (!failure.isEmpty())
            throw config::ReportError(failure);
        config::ReportTable table;
        table.columns = {{QStringLiteral("DATE"), config::ColumnKind::Date},
                         {QStringLiteral("TIME"), config::ColumnKind::Duration}};
        for (int i = 0; i < rows; ++i)
            table.rows.append({DateTime::fromCivil(2026, 3, 2).days(), qint64(60 * i)});
        return table;
    }

    QList<config::ReportRequest> requests;
    QString failure;
    int rows = 3;
};

}  // namespace keldrin::test

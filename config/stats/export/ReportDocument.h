#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportTable.h"

#include <QDate>
#include <QLocale>
#include <QString>

namespace keldrin::config {

// A report as it is saved: the table the list shows and what it is about.
struct ReportDocument {
    ReportKind kind = ReportKind::SiteRate;
    QString account;
    QDate from;
    QDate to;
    ReportTable table;
    QLocale locale;  // of the display texts

    // The document of a report read for `request`, in the default locale.
    static ReportDocument of(const ReportRequest& request, ReportTable table);

    // "<entry text> - <account>, <from> - <to>" (dates in the locale's short format).
    QString title() const;
    // The text of a cell as the list shows it.
    QString cellText(qsizetype row, qsizetype column) const;
};

}  // namespace keldrin::config

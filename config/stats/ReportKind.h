#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace keldrin::config {

// The six reports of the "Statistic" tab, in the order of its chooser.
enum class ReportKind {
    SiteRate,  // "Most recent web sites"
    InetTime,  // "Internet time by days"
    MostRecentApp,  // "Most recent programs"
    AppWorkTime,  // "Programs time"
    RecentDocs,  // "Most recent documnets"
    Logons  // "Work time"
};

inline constexpr ReportKind kAllReports[] = {ReportKind::SiteRate,    ReportKind::InetTime,   ReportKind::MostRecentApp,
                                             ReportKind::AppWorkTime, ReportKind::RecentDocs, ReportKind::Logons};

// The chooser's entry text ("Most recent web sites", ...).
QString reportEntryText(ReportKind kind);
// The short key of the command line ("sites", "internet-time", "programs",
// "program-time", "documents", "work-time").
QString reportKey(ReportKind kind);
// The report named by its entry text (exactly) or its short key (without
// regard to letter case); nothing for any other name.
std::optional<ReportKind> reportNamed(const QString& name);
// The entry texts in the chooser's order.
QStringList reportEntryTexts();

// The SQL text (Jet dialect) of a query report, as the system holds it; the
// empty text for "Most recent documnets", which reads no log.
QString reportSql(ReportKind kind);

// What a report is asked for: which report, whose, and the period from the
// first day to the last day, both whole.
struct ReportRequest {
    ReportKind kind = ReportKind::SiteRate;
    QString account;
    QDate from;
    QDate to;
};

}  // namespace keldrin::config

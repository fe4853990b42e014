#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportModel.h"
#include "config/window/pages/PolicyPage.h"

#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTreeView;

namespace keldrin {
class Clock;
}

namespace keldrin::config {

class Prompter;
class ReportReader;

// What the Statistic tab uses: the reports of an account, the parent's
// questions and dialogs, today.
struct StatisticsContext {
    ReportReader& reader;
    Prompter& prompter;
    const Clock& clock;
    QString errorTitle;  // of the error box
};

// "Statistic" (sTabSheet4): the report chooser, the period, the report list
// with a chart of the days below it (for "Internet time by days" and "Work
// time"), and "Export". It reads the selected account's log and edits nothing
// of the policy.
//
// - Another account selected: the list is emptied, no report is chosen and
//   "Export" is disabled.
// - Shown: the period becomes the first of this month to today; the list
//   stays as it is.
// - A choice of another report runs it for the account with the dates shown
//   (changing a date runs nothing; choosing the entry shown runs nothing).
//   The list takes the rows in one go. An error (a missing table, a log that
//   cannot be read) is shown in the error box; the list keeps what it had
//   and the chooser goes back to the report shown (none before the first).
// - Export saves what the list shows, in the format of the save dialog's
//   filter entry (whatever extension the name has); cancelling writes
//   nothing; a failure is reported once and leaves no file.
class StatisticPage final : public PolicyPage {
    Q_OBJECT
public:
    explicit StatisticPage(const StatisticsContext& context, QWidget* parent = nullptr);
    ~StatisticPage() override;

    QString caption() const override { return QStringLiteral("Statistic"); }
    // The account whose log the reports read (the selected account). Another
    // account empties the list and the choice, so no account's rows are shown
    // or exported under another's name; choosing any report then runs it.
    void setAccount(const QString& account) override;
    const QString& account() const { return account_; }

    QComboBox* chooser() const { return chooser_; }
    QDateEdit* beginDate() const { return begin_; }
    QDateEdit* endDate() const { return end_; }
    QTreeView* list() const { return list_; }
    QPushButton* exportButton() const { return export_; }
    QChartView* chart() const { return chart_; }
    const ReportModel& model() const { return model_; }

    // Export: asks for the file, then writes it.
    void saveShownReport();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runReport(int entry);
    void showChart();
    void showError(const QString& message);

    StatisticsContext context_;
    QString account_;
    ReportModel model_;
    // The request whose rows the list shows.
    std::optional<ReportRequest> shown_;
    QComboBox* chooser_;
    QDateEdit* begin_;
    QDateEdit* end_;
    QPushButton* export_;
    QTreeView* list_;
    QChartView* chart_;
};

}  // namespace keldrin::config

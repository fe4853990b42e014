#pragma once

#include "config/stats/ReportKind.h"
#include "config/stats/ReportModel.h"

#include <QWidget>

#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QFileDialog;
class QPushButton;
class QTreeView;

namespace keldrin {
class Clock;
}

namespace keldrin::config {

class Prompter;
class ReportReader;

// What the statistics view uses: the reports, the parent's questions, today.
struct StatisticsServices {
    ReportReader& reader;
    Prompter& prompter;
    const Clock& clock;
    QString errorTitle;  // of the error box
};

// The "Statistic" tab: the report chooser, the period, the report list with
// a chart of the days below it (for "Internet time by days" and "Work
// time"), and "Export".
//
// - Shown: the period becomes the first of this month to today; the list
//   stays as it is.
// - A choice of another report runs it for the account with the dates shown
//   (changing a date runs nothing; choosing the entry shown runs nothing).
//   The list takes the rows in one go. An error (a missing table, a log that
//   cannot be read) is shown in the error box; the list keeps what it had.
// - Export saves what the list shows, in the format of the save dialog's
//   filter entry (whatever extension the name has); cancelling writes
//   nothing; a failure is reported once and leaves no file.
class StatisticsView final : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsView(const StatisticsServices& services, QWidget* parent = nullptr);
    ~StatisticsView() override;

    // The account whose log the reports read (the selected account).
    void setAccount(const QString& account) { account_ = account; }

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

    StatisticsServices services_;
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

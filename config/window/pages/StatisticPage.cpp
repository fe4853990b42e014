/*
 * Builds the statistics page: a report chooser, a date range, an Export button, a table and a bar
 * chart of daily totals. Choosing a report reads it through the context's reader for the current
 * account and dates, fills the model, remembers the request in shown_, and redraws the chart. A
 * failed read puts the chooser back on the report still shown. Export writes the shown request and
 * table in the format picked in a save dialog. Changing the account clears everything, and each
 * showing resets the range to the current month.
 */
#include "config/window/pages/StatisticPage.h"

#include "config/stats/DailyTotals.h"
#include "config/stats/ReportReader.h"
#include "config/stats/export/ReportExport.h"
#include "config/window/Prompter.h"
#include "config/window/pages/Controls.h"
#include "platform/Clock.h"
#include "shared/widgets/WindowTranslator.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QValueAxis>

namespace keldrin::config {

namespace {

constexpr int kColumnWidth = 300;

// Shows the wait cursor while a report is read.
class WaitCursor {
public:
    // The override cursor is pushed on construction and restored by the destructor, so it is
    // restored even when a read or an export throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

StatisticPage::StatisticPage(const StatisticsContext& context, QWidget* parent) : PolicyPage(parent), context_(context)
{
    setObjectName(QStringLiteral("sTabSheet4"));
    auto* layout = new QGridLayout(this);

    layout->addWidget(named("TypeL", new QLabel(QStringLiteral("Select type of statistic"), this)), 0, 0);
    chooser_ = new QComboBox(this);
    chooser_->setObjectName(QStringLiteral("sComboBox1"));
    chooser_->addItems(reportEntryTexts());
    // Nothing is chosen at first, so any first choice changes the index and runs the report;
    // runReport ignores index -1.
    chooser_->setCurrentIndex(-1);
    // The reports are chosen by position, so their names may be translated.
    WindowTranslator::setTranslatable(chooser_, true);
    layout->addWidget(chooser_, 1, 0);

    layout->addWidget(named("DateBeginL", new QLabel(QStringLiteral("Date begin"), this)), 0, 1);
    begin_ = new QDateEdit(this);
    begin_->setObjectName(QStringLiteral("DateB"));
    layout->addWidget(begin_, 1, 1);
    layout->addWidget(named("DateEndL", new QLabel(QStringLiteral("Date end"), this)), 0, 2);
    end_ = new QDateEdit(this);
    end_->setObjectName(QStringLiteral("DateE"));
    layout->addWidget(end_, 1, 2);
    for (QDateEdit* date : {begin_, end_}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }

    export_ = new QPushButton(QStringLiteral("Export"), this);
    export_->setObjectName(QStringLiteral("sSpeedButton1"));
    export_->setEnabled(false);  // until a report is shown
    layout->addWidget(export_, 1, 3);

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("StatList"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSortingEnabled(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->header()->setDefaultSectionSize(kColumnWidth);
    list_->header()->setStretchLastSection(true);
    // Rows in turn white and the light shade of three-dimensional edges.
    list_->setAlternatingRowColors(true);
    QPalette colours = list_->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::AlternateBase, colours.color(QPalette::Midlight));
    list_->setPalette(colours);
    // The view shows model_, which the page owns; setTable replaces its contents without replacing
    // the model.
    list_->setModel(&model_);
    layout->addWidget(list_, 2, 0, 1, 4);

    chart_ = new QChartView(this);
    chart_->setObjectName(QStringLiteral("StatChart"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setFixedHeight(180);
    chart_->hide();
    layout->addWidget(chart_, 3, 0, 1, 4);
    layout->setRowStretch(2, 1);

    connect(chooser_, &QComboBox::currentIndexChanged, this, &StatisticPage::runReport);
    connect(export_, &QPushButton::clicked, this, &StatisticPage::saveShownReport);
}

StatisticPage::~StatisticPage() = default;

void StatisticPage::setAccount(const QString& account)
{
    // The same account keeps the report shown; only a different account clears it.
    if (account == account_)
        return;
    account_ = account;
    shown_.reset();
    model_.setTable({});
    export_->setEnabled(false);
    chart_->hide();
    // Setting -1 emits currentIndexChanged(-1), which runReport ignores, so after a switch the
    // next choice of any report reads it afresh.
    chooser_->setCurrentIndex(-1);
}

void StatisticPage::showEvent(QShowEvent* event)
{
    const QDate today = context_.clock.now().date();
    // On 17 March, for example, the range becomes 1 March to 17 March; this runs on every showing
    // and overwrites dates picked earlier.
    begin_->setDate(QDate(today.year(), today.month(), 1));
    end_->setDate(today);
    PolicyPage::showEvent(event);
}

void StatisticPage::runReport(int entry)
{
    // Index -1 (nothing chosen) and any index past kAllReports are ignored; otherwise the index
    // selects the report kind from kAllReports.
    if (entry < 0 || entry >= static_cast<int>(std::size(kAllReports)))
        return;
    const ReportRequest request{kAllReports[entry], account_, begin_->date(), end_->date()};
    ReportTable table;
    try {
        const WaitCursor wait;
        table = context_.reader.read(request);
    } catch (const ReportError& error) {
        // The chooser names the report the list still shows, so choosing the
        // failed one again tries again.
        const QSignalBlocker quiet(chooser_);
        // The blocker stops this reset from calling runReport again.
        chooser_->setCurrentIndex(shown_ ? static_cast<int>(shown_->kind) : -1);
        showError(error.message());
        return;
    }
    model_.setTable(std::move(table));
    // shown_ is set only after a successful read, so export and the chart always use the request
    // that produced the current table.
    shown_ = request;
    export_->setEnabled(true);
    showChart();
}

void StatisticPage::showChart()
{
    // shown_ is set before this is called, since runReport calls it only after a successful read.
    const QList<DayTotal> totals = dailyTotals(shown_->kind, model_.table(), shown_->from, shown_->to);
    if (totals.isEmpty()) {
        chart_->hide();
        return;
    }
    // Minutes while the busiest day has less than two hours, else hours.
    const qint64 busiest = std::max_element(totals.begin(), totals.end(), [](const DayTotal& a, const DayTotal& b) {
                               return a.seconds < b.seconds;
                           })->seconds;
    // For example, a busiest day of 5400 s (1.5 h) gives minutes, so its bar is 90; a busiest day
    // of 9000 s gives hours, so its bar is 2.5.
    const bool inHours = busiest >= 2 * 3600;
    const double unit = inHours ? 3600.0 : 60.0;
    const QString what =
        shown_->kind == ReportKind::InetTime ? QStringLiteral("Internet time") : QStringLiteral("Work time");
    auto* bars = new QBarSet(what + (inHours ? QStringLiteral(" (hours)") : QStringLiteral(" (minutes)")));
    QStringList days;
    for (const DayTotal& total : totals) {
        *bars << total.seconds / unit;
        days << total.day.toString(QStringLiteral("d"));
    }
    auto* series = new QBarSeries;
    series->append(bars);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* dayAxis = new QBarCategoryAxis;
    dayAxis->append(days);
    chart->addAxis(dayAxis, Qt::AlignBottom);
    series->attachAxis(dayAxis);
    auto* amountAxis = new QValueAxis;
    // The axis top is the busiest day rounded up in the chosen unit, and at least 1. For example,
    // 5400 s in minutes gives 90, and 30 s gives ceil(0.5) = 1; applyNiceNumbers may then widen
    // it.
    amountAxis->setRange(0, std::max(1.0, std::ceil(busiest / unit)));
    amountAxis->applyNiceNumbers();
    amountAxis->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(amountAxis, Qt::AlignLeft);
    series->attachAxis(amountAxis);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(0, 0, 0, 0));
    QChart* previous = chart_->chart();
    chart_->setChart(chart);
    // The view releases the previous chart without deleting it, so it is deleted here after the
    // new one is installed.
    delete previous;
    chart_->show();
}

void StatisticPage::saveShownReport()
{
    if (!shown_)
        return;
    const QList<SaveFilterEntry> entries = saveFilterEntries();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SD"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Run as root, a desktop's own dialog would not reach the parent's session.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const SaveFilterEntry& entry : entries)
        filters << entry.dialogFilter();
    dialog.setNameFilters(filters);
    // Until the user picks a filter, the first entry's extension is the default suffix.
    dialog.setDefaultSuffix(entries.first().extension);
    // A name typed without an extension gets the chosen entry's.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, entries](const QString& filter) {
        for (const SaveFilterEntry& entry : entries) {
            if (entry.dialogFilter() == filter)
                dialog.setDefaultSuffix(entry.extension);
        }
    });
    // A cancelled dialog, or one accepted with no file, ends without exporting or showing any
    // message.
    if (context_.prompter.run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // A filter that maps to no known format ends without writing anything.
    const std::optional<ExportFormat> format = formatOfDialogFilter(dialog.selectedNameFilter());
    if (!format)
        return;

    try {
        const WaitCursor wait;
        // The document is built from the request and table still shown, so it matches what the
        // list displays.
        exportReport(ReportDocument::of(*shown_, model_.table()), *format, dialog.selectedFiles().first());
    } catch (const ExportError& error) {
        showError(error.message());
    }
}

void StatisticPage::showError(const QString& message)
{
    // Every read and export failure is reported in a critical message box titled with the
    // context's error title.
    context_.prompter.message(this, QMessageBox::Critical, context_.errorTitle, message);
}

}  // namespace keldrin::config

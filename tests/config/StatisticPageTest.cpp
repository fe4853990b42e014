// The Statistic tab: the period reset when shown, a report run only when the
// choice changes, the list filled in one go, errors in the error box with the
// list kept, the chart for the day reports, the export by the save dialog's
// filter entry, and the selected account handed to the page by the window.

#include "config/window/pages/StatisticPage.h"
#include "tests/config/MainWindowFixture.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

namespace keldrin::config {
namespace {

class StatisticPageTest : public ::testing::Test {
protected:
    // Every request in these tests should carry the account "kid".
    StatisticPageTest() { page.setAccount(QStringLiteral("kid")); }

    // Relies on the chooser's items being in ReportKind order, so an index equals the enum value.
    void choose(ReportKind kind) { page.chooser()->setCurrentIndex(static_cast<int>(kind)); }

    // The save dialog answered: the filter entry chosen as a parent does, the name typed, OK.
    void answerSaveDialog(int entry, const QString& name)
    {
        prompter.dialogs.push_back([entry, name](QDialog& dialog) {
            auto& save = static_cast<QFileDialog&>(dialog);
            auto* types = save.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setCurrentIndex(entry);
            // setCurrentIndex emits neither activated nor textActivated, which only a user's
            // choice sends, so both are emitted here to make the filter choice count as picked.
            emit types->activated(entry);
            emit types->textActivated(types->currentText());
            save.selectFile(name);
            dialog.accept();  // QFileDialog's own accept, as its Save button does
            return dialog.result();
        });
    }

    // Returns the first `size` bytes of the file. A file that cannot be opened gives an empty
    // array, so the comparison fails instead of the test throwing.
    QByteArray start(const QString& path, int size)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(size) : QByteArray();
    }

    test::FakeReportReader reader;
    test::ScriptedPrompter prompter;
    test::FakeClock clock{DateTime::fromCivil(2026, 3, 17, 15, 0)};
    // The last argument is the title used on the page's message boxes, as the error test checks.
    StatisticPage page{{reader, prompter, clock, QStringLiteral("Keldrin")}};
    QTemporaryDir dir;
};

TEST_F(StatisticPageTest, AReportRunsWhenTheChoiceChangesWithThePeriodShown)
{
    // No report is chosen at start (index -1), and there are six kinds.
    EXPECT_EQ(page.chooser()->currentIndex(), -1);
    EXPECT_EQ(page.chooser()->count(), 6);
    // A date set before the page is shown is replaced when it is shown: the start becomes the
    // first day of the clock's month and the end the clock's day.
    page.beginDate()->setDate(QDate(2020, 1, 1));
    page.show();
    EXPECT_EQ(page.beginDate()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(page.endDate()->date(), QDate(2026, 3, 17));

    // A date changed after showing is kept and used by the next request.
    page.endDate()->setDate(QDate(2026, 3, 10));
    EXPECT_TRUE(reader.requests.isEmpty()) << "a date change runs nothing";
    QSignalSpy resets(page.list()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(page.list()->model(), &QAbstractItemModel::rowsInserted);
    reader.rows = 500;
    choose(ReportKind::InetTime);
    // Choosing the same report again is not a change, so only one request is made.
    choose(ReportKind::InetTime);

    ASSERT_EQ(reader.requests.size(), 1);
    EXPECT_EQ(reader.requests.at(0).kind, ReportKind::InetTime);
    EXPECT_EQ(reader.requests.at(0).account, QStringLiteral("kid"));
    EXPECT_EQ(reader.requests.at(0).from, QDate(2026, 3, 1));
    EXPECT_EQ(reader.requests.at(0).to, QDate(2026, 3, 10));
    EXPECT_EQ(page.list()->model()->rowCount(), 500);
    EXPECT_EQ(page.list()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("TIME"));
    EXPECT_EQ(resets.size(), 1);
    // One modelReset and no rowsInserted show that all 500 rows arrive in one reset.
    EXPECT_EQ(inserts.size(), 0);
    EXPECT_TRUE(page.chart()->isVisible());

    page.hide();
    page.show();
    EXPECT_EQ(page.endDate()->date(), QDate(2026, 3, 17)) << "showing the tab again resets the period";
    EXPECT_EQ(page.list()->model()->rowCount(), 500) << "but not the list";
    // SiteRate is not a day report, so the chart is hidden.
    choose(ReportKind::SiteRate);
    EXPECT_FALSE(page.chart()->isVisible());
}

TEST_F(StatisticPageTest, AnErrorIsShownOnceAndTheListKeepsItsRows)
{
    // Logons runs first and fills the list with the reader's three rows.
    choose(ReportKind::Logons);
    reader.failure = QStringLiteral("no such table: INETLOG");

    choose(ReportKind::SiteRate);

    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages.at(0).icon, QMessageBox::Critical);
    EXPECT_EQ(prompter.messages.at(0).title, QStringLiteral("Keldrin"));
    EXPECT_EQ(prompter.messages.at(0).text, QStringLiteral("no such table: INETLOG"));
    EXPECT_EQ(page.list()->model()->rowCount(), 3);
    // After the failure the chooser goes back to Logons, matching the rows still in the list.
    EXPECT_EQ(page.chooser()->currentIndex(), static_cast<int>(ReportKind::Logons)) << "the report shown";

    reader.failure.clear();
    choose(ReportKind::SiteRate);
    // Because the chooser went back, choosing SiteRate again is a change. The three requests are
    // Logons, the failed SiteRate and the retry.
    EXPECT_EQ(reader.requests.size(), 3) << "choosing the failed report again tries again";
}

TEST_F(StatisticPageTest, ExportWritesTheFormatOfTheChosenEntryWhateverTheNameAndCancelWritesNothing)
{
    EXPECT_FALSE(page.exportButton()->isEnabled()) << "nothing to export before a report ran";
    choose(ReportKind::InetTime);
    const struct {
        int entry;
        const char* typed;
        const char* written;
        QByteArray start;
    } cases[] = {
        {1, "report.html", "report.html", QByteArray("\xD0\xCF\x11\xE0", 4)},
        {2, "week", "week.PDF", "%PDF-"},
        {0, "page", "page.html", "<!DOCTYPE html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        answerSaveDialog(c.entry, dir.filePath(QString::fromLatin1(c.typed)));
        page.exportButton()->click();
        EXPECT_EQ(start(dir.filePath(QString::fromLatin1(c.written)), static_cast<int>(c.start.size())), c.start);
    }

    prompter.dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    page.exportButton()->click();
    // QDir::Hidden also counts hidden files, so a leftover partial file would raise the count
    // above the three exports.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // The folder "missing" does not exist, so writing fails and the failure is reported as a
    // message.
    answerSaveDialog(0, dir.filePath(QStringLiteral("missing/report.html")));
    page.exportButton()->click();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.at(0).text.startsWith(QStringLiteral("cannot write ")));
    // The empty queue shows that the save dialog was the only dialog used.
    EXPECT_TRUE(prompter.dialogs.empty());
}

// The main window hands the page the account selected in the account bar;
// another account's rows never stay in the list.
class StatisticTabTest : public test::MainWindowFixture {
protected:
    StatisticPage& showStatistics()
    {
        window->show();
        // Page 6 is the Statistic tab, as the caption check confirms.
        window->showPage(6);
        auto* page = window->findChild<StatisticPage*>();
        EXPECT_TRUE(page);
        return *page;
    }
};

TEST_F(StatisticTabTest, ReportsAreReadForTheSelectedAccountAndAnotherAccountEmptiesTheList)
{
    startLoggedIn();
    clickAccount(QStringLiteral("bob"));
    StatisticPage& page = showStatistics();
    EXPECT_EQ(page.caption(), QStringLiteral("Statistic"));
    page.chooser()->setCurrentIndex(static_cast<int>(ReportKind::SiteRate));
    ASSERT_EQ(reports.requests.size(), 1);
    EXPECT_EQ(reports.requests.at(0).account, QStringLiteral("bob"));
    // The period starts on the first day of the clock's month.
    EXPECT_EQ(reports.requests.at(0).from, QDate(clock.now().date().year(), clock.now().date().month(), 1));
    EXPECT_EQ(page.list()->model()->rowCount(), 3);

    clickAccount(QStringLiteral("anna"));
    // Selecting another account clears the list, disables export and hides the chart.
    EXPECT_EQ(page.list()->model()->rowCount(), 0) << "bob's rows are not shown under anna";
    EXPECT_FALSE(page.exportButton()->isEnabled());
    EXPECT_FALSE(page.chart()->isVisible());
    showStatistics();
    // Setting the same index again still makes a request, so after an account change the earlier
    // choice runs again.
    page.chooser()->setCurrentIndex(static_cast<int>(ReportKind::SiteRate));
    ASSERT_EQ(reports.requests.size(), 2) << "the report chosen before runs again for anna";
    EXPECT_EQ(reports.requests.at(1).account, QStringLiteral("anna"));
}

}  // namespace
}  // namespace keldrin::config

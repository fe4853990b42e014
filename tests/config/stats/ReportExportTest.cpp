// The exporters: the format asked for whatever the name's extension, texts
// from the log escaped in the web page, the workbook read back by an
// independent reader (xlrd), the PDF's text extracted (pdftotext), CSV
// quoting, and failures that leave nothing under the chosen name.

#include "config/stats/export/ReportExport.h"
#include "config/stats/export/CsvReportWriter.h"
#include "config/stats/export/HtmlReportWriter.h"
#include "config/stats/xls/CompoundFile.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace keldrin::config {
namespace {

// Fixed tool paths; READ_XLS_SCRIPT is a macro supplied at compile time.
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kReadXls = QStringLiteral(READ_XLS_SCRIPT);
const QString kPdfToText = QStringLiteral("/usr/bin/pdftotext");

// Runs a tool and returns its standard output. A timeout or a nonzero exit marks the test failed
// and returns an empty array. That array parses to an empty JSON object, so the later checks fail
// instead of crashing.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

bool xlrdInstalled()
{
    QProcess probe;
    probe.start(kPython, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
    // A crash or a failed import counts as xlrd not being installed, and the tests that need it
    // are skipped.
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so the startsWith checks on it fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small report with a value of every kind; texts as a child could make them.
ReportDocument sample(QList<QList<ReportValue>> rows = {})
{
    ReportDocument document;
    document.kind = ReportKind::Logons;
    document.account = QStringLiteral("kid");
    document.from = QDate(2026, 3, 1);
    document.to = QDate(2026, 3, 31);
    // The C locale makes numbers and dates come out the same on any machine.
    document.locale = QLocale::c();
    document.table.columns = {{QStringLiteral("DATE"), ColumnKind::DateTime},
                              {QStringLiteral("Count"), ColumnKind::Integer},
                              {QStringLiteral("Time"), ColumnKind::Duration},
                              {QStringLiteral("SITE"), ColumnKind::Text}};
    // These default rows are used whenever rows is empty, so this function cannot build an empty
    // table. The first row fills each column with its own kind; 3725 seconds is 1:02:05. The
    // second row puts text in the date column and no value in the count column. It also has a zero
    // duration and a text with a non-ASCII letter, a comma, quotes, an ampersand and an angle
    // bracket.
    document.table.rows = rows.isEmpty()
        ? QList<QList<ReportValue>>{{DateTime::fromCivil(2026, 3, 5, 7, 8, 9).days(), qint64(12), qint64(3725),
                                     QStringLiteral("a.test")},
                                    {QStringLiteral("not a date"), std::monostate{}, qint64(0),
                                     QStringLiteral("Ärger, \"quoted\" & <b>")}}
        : rows;
    return document;
}

class ReportExportTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Each test gets its own empty temporary folder, which is removed afterwards.
    QTemporaryDir dir;
};

TEST_F(ReportExportTest, TheFormatAskedForIsWrittenWhateverTheNamesExtension)
{
    // Each format is written under a name whose ending belongs to another format or to none. The
    // file must still start with the leading bytes of the format asked for.
    const struct {
        ExportFormat format;
        const char* name;
        QByteArray start;
    } cases[] = {
        {ExportFormat::Xls, "report.html", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
        {ExportFormat::Html, "report.PDF", "<!DOCTYPE html>"},
        {ExportFormat::Pdf, "report.xls", "%PDF-"},
        {ExportFormat::Csv, "report", "DATE,Count,Time,SITE\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exportReport(sample(), c.format, path(QString::fromLatin1(c.name)));
        EXPECT_TRUE(readFile(path(QString::fromLatin1(c.name))).startsWith(c.start));
    }
    // Overwritten, and nothing else left in the folder.
    exportReport(sample(), ExportFormat::Csv, path(QStringLiteral("report.html")));
    // Writing CSV over the earlier file under the same name replaces its content.
    EXPECT_TRUE(readFile(path(QStringLiteral("report.html"))).startsWith("DATE,"));
    // Only the four case names remain, hidden files included, so no temporary or side file is left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(ReportExportTest, TextsFromTheLogNeverBecomeMarkupInTheWebPage)
{
    // Four site names that would become markup or break out of an attribute if copied raw, plus an
    // account name containing a tag.
    QList<QList<ReportValue>> rows;
    for (const char* site : {"<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>", "a&b.test", "'quoted'"})
        rows.append({qint64(1), qint64(1), qint64(1), QString::fromLatin1(site)});
    ReportDocument document = sample(rows);
    document.account = QStringLiteral("<i>kid</i>");

    const QString page = QString::fromUtf8(htmlReport(document));

    EXPECT_TRUE(
        page.startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">")));
    // None of the raw tags may appear, while their escaped forms must. Apostrophes stay unescaped.
    for (const char* raw : {"<script", "<img", "<i>"})
        EXPECT_FALSE(page.contains(QLatin1String(raw))) << raw;
    for (const char* escaped : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
                                "a&amp;b.test", "'quoted'", "&lt;i&gt;kid&lt;/i&gt;"})
        EXPECT_TRUE(page.contains(QLatin1String(escaped))) << escaped;
    // Of the four data rows, two carry the odd class.
    EXPECT_EQ(page.count(QStringLiteral("<tr class=\"odd\">")), 2);
    EXPECT_TRUE(page.contains(QStringLiteral("<th>DATE</th><th>Count</th><th>Time</th><th>SITE</th>")));
}

TEST_F(ReportExportTest, TheWorkbookReadsBackWithTheSameCellsInAnIndependentReader)
{
    if (!xlrdInstalled())
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/install-deps installs it)";
    exportReport(sample(), ExportFormat::Xls, path(QStringLiteral("report.xls")));

    // The reader script prints the workbook's sheets, their cells and the page footers as JSON.
    const QJsonObject book =
        QJsonDocument::fromJson(run(kPython, {kReadXls, QStringLiteral("cells"), path(QStringLiteral("report.xls"))}))
            .object();

    const QJsonArray sheets = book.value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0)[QStringLiteral("name")].toString(), QStringLiteral("Sheet 1"));
    // Captions are bold text cells. The date-time and the durations are date cells holding day
    // counts; 3725 seconds is 3725/86400, about 0.0431 of a day. Both values are printed with 17
    // significant digits. Text in the date column stays text, and a missing value is an empty
    // cell.
    const QJsonArray rows = sheets.at(0)[QStringLiteral("rows")].toArray();
    // [xlrd cell type (0 empty, 1 text, 2 number, 3 date), value, bold, format]
    const QJsonArray expected =
        QJsonDocument::fromJson(QStringLiteral(R"([
        [[1, "DATE", 1, "General"], [1, "Count", 1, "General"], [1, "Time", 1, "General"], [1, "SITE", 1, "General"]],
        [[3, %1, 0, "yyyy-mm-dd hh:mm:ss"], [2, 12.0, 0, "General"],
         [3, %2, 0, "[h]:mm:ss"], [1, "a.test", 0, "General"]],
        [[1, "not a date", 0, "General"], [0, "", 0, "General"], [3, 0.0, 0, "[h]:mm:ss"],
         [1, "Ärger, \"quoted\" & <b>", 0, "General"]]
    ])")
                                    .arg(DateTime::fromCivil(2026, 3, 5, 7, 8, 9).days(), 0, 'g', 17)
                                    .arg(3725.0 / 86400.0, 0, 'g', 17)
                                    .toUtf8())
            .array();
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < 4; ++c) {
            const QJsonArray actual = rows.at(r).toArray().at(c).toArray();
            const QJsonArray wanted = expected.at(r).toArray().at(c).toArray();
            SCOPED_TRACE(QJsonDocument(actual).toJson(QJsonDocument::Compact).toStdString());
            EXPECT_EQ(actual.at(0).toInt(), wanted.at(0).toInt());
            // Numbers are compared within 1e-9, so a value printed and parsed again need not match
            // to the last bit.
            if (wanted.at(1).isDouble())
                EXPECT_NEAR(actual.at(1).toDouble(), wanted.at(1).toDouble(), 1e-9);
            else
                EXPECT_EQ(actual.at(1).toString(), wanted.at(1).toString());
            EXPECT_EQ(actual.at(2).toInt(), wanted.at(2).toInt());
            EXPECT_EQ(actual.at(3).toString(), wanted.at(3).toString());
        }
    }
    // The footer holds the page number and the page count as placeholders.
    EXPECT_EQ(book.value(QStringLiteral("footers")).toArray(), QJsonArray{QStringLiteral("Page &P of &N")});
}

TEST_F(ReportExportTest, ALongReportGoesOnInAFurtherSheetWithTheCaptions)
{
    if (!xlrdInstalled())
        GTEST_SKIP() << "python3-xlrd is not installed";
    // 65536 data rows plus the caption row make 65537. The first sheet is filled to 65536 rows:
    // the caption and 65535 data rows. The one data row left over goes to a second sheet, after
    // that sheet's own caption.
    QList<QList<ReportValue>> rows(65536, QList<ReportValue>{std::monostate{}, qint64(1), std::monostate{}, QString()});
    // Only the last row has a count of 2, so the row found in the second sheet is shown to be the
    // last one.
    rows.last()[1] = qint64(2);
    exportReport(sample(rows), ExportFormat::Xls, path(QStringLiteral("long.xls")));

    const QJsonArray sheets =
        QJsonDocument::fromJson(run(kPython, {kReadXls, QStringLiteral("cells"), path(QStringLiteral("long.xls"))}))
            .object()
            .value(QStringLiteral("sheets"))
            .toArray();

    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0)[QStringLiteral("rows")].toArray().size(), 65536);
    const QJsonArray second = sheets.at(1)[QStringLiteral("rows")].toArray();
    EXPECT_EQ(sheets.at(1)[QStringLiteral("name")].toString(), QStringLiteral("Sheet 2"));
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second.at(0).toArray().at(0).toArray().at(1).toString(), QStringLiteral("DATE"));
    EXPECT_EQ(second.at(1).toArray().at(1).toArray().at(1).toDouble(), 2.0);
}

TEST(CompoundFile, TheStreamReadsBackWhateverItsSize)
{
    if (!xlrdInstalled())
        GTEST_SKIP() << "python3-xlrd is not installed";
    QTemporaryDir dir;
    // Padded to the mini-stream cutoff; beyond it; beyond 109 table sectors (extension sectors).
    for (const qsizetype size : {qsizetype(10), qsizetype(4097), qsizetype(8 * 1024 * 1024 + 3)}) {
        SCOPED_TRACE(size);
        QByteArray stream(size, '\0');
        // Each byte depends on its position, with an extra step every 511 bytes, so a sector read
        // from the wrong place changes the MD5.
        for (qsizetype i = 0; i < size; ++i)
            stream[i] = static_cast<char>(i * 7 + i / 511);
        QByteArray padded = stream;
        // The stream is expected back zero-padded to at least 4096 bytes: 10 bytes come back as
        // 4096, while 4097 bytes and more come back unchanged.
        padded.append(QByteArray(std::max<qsizetype>(0, 4096 - size), '\0'));
        QFile file(dir.filePath(QStringLiteral("x.xls")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xls::compoundFile(QStringLiteral("Workbook"), stream));
        file.close();

        const QJsonObject read =
            QJsonDocument::fromJson(run(kPython, {kReadXls, QStringLiteral("stream"), file.fileName()})).object();

        // Size and MD5 together check the length and every byte.
        EXPECT_EQ(read.value(QStringLiteral("size")).toInteger(), padded.size());
        EXPECT_EQ(read.value(QStringLiteral("md5")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(padded, QCryptographicHash::Md5).toHex()));
    }
}

TEST_F(ReportExportTest, ThePdfHoldsTheRowsAsTextWithTheCaptionsOnEveryPage)
{
    if (!QFile::exists(kPdfToText))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QList<QList<ReportValue>> rows;
    // 150 rows, so the output needs at least three pages. Each row has its own site name, so its
    // line is unique.
    for (int i = 0; i < 150; ++i)
        rows.append({DateTime::fromCivil(2026, 3, 1 + i % 28, 10, i % 60).days(), qint64(i), qint64(i * 61),
                     QStringLiteral("site%1.test").arg(i)});
    const ReportDocument document = sample(rows);
    exportReport(document, ExportFormat::Pdf, path(QStringLiteral("report.pdf")));

    const QString text = QString::fromUtf8(
        run(kPdfToText, {QStringLiteral("-layout"), path(QStringLiteral("report.pdf")), QStringLiteral("-")}));
    // pdftotext separates pages with form feeds; empty pieces, such as the one after the last
    // feed, are dropped.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);

    ASSERT_GE(pages.size(), 3);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        // Each page must repeat the captions, its own page number out of the total, and the
        // document's title.
        EXPECT_TRUE(pages.at(p).contains(QRegularExpression(QStringLiteral("DATE +Count +Time +SITE"))));
        EXPECT_TRUE(pages.at(p).contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
        EXPECT_TRUE(pages.at(p).contains(document.title()));
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < 4; ++c)
            cells << QRegularExpression::escape(document.cellText(r, c));
        const QRegularExpression row(QStringLiteral("^\\s*") + cells.join(QStringLiteral(" +"))
                                     + QStringLiteral("\\s*$"));
        // Each row must appear on exactly one line, with its cells in order separated by spaces,
        // so no row is lost, split or printed twice.
        EXPECT_EQ(lines.filter(row).size(), 1) << cells.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(CsvReport, FieldsAreQuotedAsRfc4180Says)
{
    ReportDocument document = sample();
    document.table.columns[3].caption = QStringLiteral("a,b");
    document.table.rows = {{std::monostate{}, qint64(1), qint64(61), QStringLiteral("line\r\nbreak")},
                           {std::monostate{}, qint64(2), qint64(0), QStringLiteral("say \"hi\"")},
                           {std::monostate{}, qint64(3), qint64(0), QStringLiteral("plain")}};

    // The caption with a comma is quoted, and the CRLF inside a field stays inside quotes. Inner
    // quotes are doubled and a plain field is left bare. A missing value is an empty field, and
    // durations print as hh:mm:ss, so 61 seconds becomes 00:01:01.
    EXPECT_EQ(csvReport(document),
              QByteArray("DATE,Count,Time,\"a,b\"\r\n"
                         ",1,00:01:01,\"line\r\nbreak\"\r\n"
                         ",2,00:00:00,\"say \"\"hi\"\"\"\r\n"
                         ",3,00:00:00,plain\r\n"));
}

TEST_F(ReportExportTest, AFailedExportLeavesNothingUnderTheChosenName)
{
    // A folder that is not empty stands where the file should go.
    const QString folderInTheWay = path(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(folderInTheWay + QStringLiteral("/inside")));
    const struct {
        const char* name;
        QString target;
    } cases[] = {
        {"a folder that does not exist", path(QStringLiteral("missing/report.html"))},
        {"a folder in the name's place", folderInTheWay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both failures throw ExportError.
        EXPECT_THROW(exportReport(sample(), ExportFormat::Html, c.target), ExportError);
    }
    // The folder that did not exist is not created.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("missing"))));
    EXPECT_TRUE(QFileInfo(folderInTheWay).isDir());
    // Afterwards the temporary folder holds only the folder in the way, so nothing is left under
    // the chosen names or as a temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken")});
}

}  // namespace
}  // namespace keldrin::config

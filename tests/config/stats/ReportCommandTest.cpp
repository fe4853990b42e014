// zrnkd --report: its arguments, and the program run without a display,
// as a parent's script or cron would run it.

#include "config/stats/ReportCommand.h"
#include "tests/config/stats/StatsTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keldrin::config {
namespace {

// Builds a complete, valid argument list and changes one option in it. A null value removes the
// option together with its value; any other value, even an empty non-null one, replaces its value.
// The option must be in the list, because indexOf would otherwise give -1.
QStringList argumentsWith(const QString& option, const QString& value)
{
    QStringList arguments = {QStringLiteral("--report"),     QStringLiteral("sites"),      QStringLiteral("--account"),
                             QStringLiteral("kid"),          QStringLiteral("--from"),     QStringLiteral("2026-03-01"),
                             QStringLiteral("--to"),         QStringLiteral("2026-03-31"), QStringLiteral("--output"),
                             QStringLiteral("/tmp/week.xls")};
    const qsizetype at = arguments.indexOf(option);
    if (value.isNull())
        arguments.remove(at, 2);
    else
        arguments[at + 1] = value;
    return arguments;
}

TEST(ReportCommand, ArgumentsNameAReportAnAccountAPeriodAndAFile)
{
    // The report is named by its caption, and the format comes from the output's .xls ending.
    const auto good =
        parseReportCommand(argumentsWith(QStringLiteral("--report"), QStringLiteral("Internet time by days")));
    ASSERT_TRUE(std::holds_alternative<ReportCommand>(good));
    const ReportCommand& command = std::get<ReportCommand>(good);
    EXPECT_EQ(command.request.kind, ReportKind::InetTime);
    EXPECT_EQ(command.request.account, QStringLiteral("kid"));
    EXPECT_EQ(command.request.from, QDate(2026, 3, 1));
    EXPECT_EQ(command.request.to, QDate(2026, 3, 31));
    EXPECT_EQ(command.format, ExportFormat::Xls);

    // Each bad list must give a QString instead of a command, with exactly this text. The last
    // three cases drop --to and then add another problem. Their expected texts show that a
    // duplicate, a value-less option or an unknown argument is reported before the missing --to. A
    // day that does not exist in its month gets the same text as a date of another form.
    const struct {
        const char* name;
        QStringList arguments;
        const char* reason;
    } bad[] = {
        {"unknown report", argumentsWith(QStringLiteral("--report"), QStringLiteral("traffic")),
         "there is no report \"traffic\""},
        {"a path for an account", argumentsWith(QStringLiteral("--account"), QStringLiteral("../kid")),
         "\"../kid\" is not an account name"},
        {"a date of another form", argumentsWith(QStringLiteral("--from"), QStringLiteral("1.3.2026")),
         "--from \"1.3.2026\" is not a date of the form YYYY-MM-DD"},
        {"an impossible date", argumentsWith(QStringLiteral("--to"), QStringLiteral("2026-02-30")),
         "--to \"2026-02-30\" is not a date of the form YYYY-MM-DD"},
        {"a period backwards", argumentsWith(QStringLiteral("--from"), QStringLiteral("2026-04-01")),
         "--from 2026-04-01 is after --to 2026-03-31"},
        {"an unknown format", argumentsWith(QStringLiteral("--output"), QStringLiteral("/tmp/week.odt")),
         "the output \"/tmp/week.odt\" must end in .html, .xls, .pdf or .csv"},
        {"a missing option", argumentsWith(QStringLiteral("--to"), QString()), "--to is missing"},
        {"an option twice",
         argumentsWith(QStringLiteral("--to"), QString()) << QStringLiteral("--from") << QStringLiteral("2026-03-01"),
         "--from is given twice"},
        {"an option without value", argumentsWith(QStringLiteral("--to"), QString()) << QStringLiteral("--to"),
         "--to needs a value"},
        {"a stray argument",
         argumentsWith(QStringLiteral("--to"), QString()) << QStringLiteral("-v") << QStringLiteral("x"),
         "unknown argument \"-v\""},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseReportCommand(c.arguments);
        ASSERT_TRUE(std::holds_alternative<QString>(parsed));
        EXPECT_EQ(std::get<QString>(parsed), QString::fromUtf8(c.reason));
    }
}

// zrnkd installed in a temporary program folder with the log of "nobody",
// an account every system has.
class ReportProgramTest : public ::testing::Test {
protected:
    // The log holds two visits one minute apart to a site whose name contains a comma, and one
    // event an hour earlier, all on the same day.
    ReportProgramTest() : log(QStringLiteral("nobody"))
    {
        log.site(QStringLiteral("nobody"), test::at(3, 3, 10, 0), QStringLiteral("a,b.test"));
        log.site(QStringLiteral("nobody"), test::at(3, 3, 10, 1), QStringLiteral("a,b.test"));
        log.event(QStringLiteral("nobody"), test::at(3, 3, 9, 0), QStringLiteral("PROGRAM STARTED"));
        // The test's own connection to the log is closed before zrnkd is run on it.
        log.connection().close();
        program = log.folder().file(QStringLiteral("zrnkd"));
        // The program under test is copied into the log's folder. The folder then gets mode 0755
        // and its Log entry gets mode 01777.
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZRNKD_PATH), program));
        ::chmod(QFile::encodeName(log.folder().path()).constData(), 0755);
        ::chmod(QFile::encodeName(log.folder().file(QStringLiteral("Log"))).constData(), 01777);
        // Only when the test runs as root is the log file given to nobody's user and group;
        // otherwise its owner stays as it is.
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            EXPECT_NE(nobody, nullptr);
            if (nobody) {
                EXPECT_EQ(::chown(QFile::encodeName(log.path()).constData(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
    }

    // Runs zrnkd without a display; the exit code, its standard error.
    std::pair<int, QString> zrnkd(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each display and session variable is removed, so zrnkd starts with no X or Wayland
        // display, no forced Qt platform and no runtime folder.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // Waits up to a minute; a timeout marks the test failed, but the exit status is still
        // read.
        EXPECT_TRUE(process.waitForFinished(60000));
        // A run that does not end normally gives -1, which no expected exit code matches.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromLocal8Bit(process.readAllStandardError())};
    }

    // Output files go beside the log, in its folder.
    QString output(const QString& name) const { return log.folder().file(name); }

    test::StatsLog log;
    QString program;
};

TEST_F(ReportProgramTest, WritesTheReportWithoutADisplay)
{
    const QStringList period = {QStringLiteral("--account"),  QStringLiteral("nobody"), QStringLiteral("--from"),
                                QStringLiteral("2026-03-03"), QStringLiteral("--to"),   QStringLiteral("2026-03-03")};

    // The first run writes the sites report as CSV. The second writes the work time report as PDF
    // under an upper-case .PDF ending, which the argument check accepts.
    const auto [csvCode, csvErrors] =
        zrnkd(QStringList{QStringLiteral("--report"), QStringLiteral("sites")} << period << QStringLiteral("--output")
                                                                               << output(QStringLiteral("sites.csv")));
    const auto [pdfCode, pdfErrors] =
        zrnkd(QStringList{QStringLiteral("--report"), QStringLiteral("Work time")}
              << period << QStringLiteral("--output") << output(QStringLiteral("work.PDF")));

    EXPECT_EQ(csvCode, 0) << csvErrors.toStdString();
    // A successful run writes nothing to standard error.
    EXPECT_EQ(csvErrors, QString());
    QFile csv(output(QStringLiteral("sites.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The two visits give a count of 2. The site name is quoted because of its comma, and lines
    // end in CRLF.
    EXPECT_EQ(csv.readAll(), QByteArray("Visits,SITE\r\n2,\"a,b.test\"\r\n"));
    EXPECT_EQ(pdfCode, 0) << pdfErrors.toStdString();
    EXPECT_EQ(pdfErrors, QString());
    QFile pdf(output(QStringLiteral("work.PDF")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // For the PDF, only the first five bytes are checked here.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(ReportProgramTest, BadArgumentsAndAnUnreadableLogEndWithOneClearErrorAndNoFile)
{
    const QString target = output(QStringLiteral("out.html"));
    const auto [usageCode, usage] =
        zrnkd({QStringLiteral("--report"), QStringLiteral("sites"), QStringLiteral("--output"), target});
    // A usage error exits with code 2 and prints the reason first, then the usage text.
    EXPECT_EQ(usageCode, 2);
    EXPECT_TRUE(usage.startsWith(QStringLiteral("zrnkd: --account is missing\nusage: zrnkd --report NAME")))
        << usage.toStdString();

    // Removing the log makes the second run fail for a reason other than its arguments, which are
    // all valid.
    QFile::remove(log.path());
    const auto [code, errors] =
        zrnkd({QStringLiteral("--report"), QStringLiteral("sites"), QStringLiteral("--account"),
               QStringLiteral("nobody"), QStringLiteral("--from"), QStringLiteral("2026-03-01"), QStringLiteral("--to"),
               QStringLiteral("2026-03-31"), QStringLiteral("--output"), target});
    // An unreadable log exits with code 1 and prints exactly one line, which names the log's path.
    // No output file is created.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errors.count(QLatin1Char('\n')), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith(QStringLiteral("zrnkd: cannot read the log ") + log.path())) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
}  // namespace keldrin::config

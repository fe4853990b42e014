// The statistics over a month's log of 1,000,000 INETLOG rows and 100,000
// APPLICATIONS rows (and 30,000 events), side by side with the sqlite3 tool
// running the same query on the same file:
// - sqlite3: the report's SQL text as the database layer translates it, its
//   parameters set with ".parameter set", the rows written to /dev/null;
// - zrnkd: the report as the Statistic tab gets it (the report reader started
//   with the account's rights, its answer decoded) and the list filled and
//   painted (a QTreeView on the offscreen platform);
// - in process: the same report read in this process, for the reader's cost.
// Each figure is the best of three runs. Then the first read of an old log
// made from an earlier template, which lacks the indexes on the programs'
// start and the events' date-time: the read adds them.
//
// Run: stats_bench [ZRNKD]   (ZRNKD: the zrnkd to start as report reader;
// the one built beside this benchmark by default)

#include "config/stats/AccountReportReader.h"
#include "config/stats/ReportModel.h"
#include "config/stats/ReportReader.h"
#include "platform/Clock.h"
#include "platform/database/Connection.h"
#include "platform/database/JetDialect.h"
#include "platform/database/Query.h"
#include "shared/LogDatabaseFormat.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace keldrin;
using namespace keldrin::config;

const QString kAccount = QStringLiteral("kid");
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// Fills the log: a month of browsing in bursts, programs and events, and
// some rows of another account.
void fillLog(const QString& path)
{
    const SystemClock clock;
    Connection log(clock);
    log.open(logdb::connectionText(path), OpenMode::ReadWrite, JournalMode::Wal);
    QRandomGenerator random(20260301);
    const double monthStart = DateTime::fromCivil(2026, 3, 1).days();
    const double monthLength = 31.0;
    const auto inMonth = [&](double offsetSeconds) {
        return DateTime(monthStart + std::fmod(offsetSeconds / 86400.0, monthLength));
    };

    log.begin();
    Query site(log, logdb::InsInternet);
    site.setParam(QStringLiteral("EXE"), QString());
    site.setParam(QStringLiteral("ACCESS"), QStringLiteral("ALLOWED"));
    site.setParam(QStringLiteral("TOTALTIME"), QString());
    double seconds = 8 * 3600;
    for (int i = 0; i < 1'050'000; ++i) {
        const bool other = i >= 1'000'000;
        seconds += random.bounded(100) < 99 ? random.bounded(3) : 600 + random.bounded(6 * 3600);
        const int host = static_cast<int>(std::pow(random.generateDouble(), 3) * 2000);
        site.setParam(QStringLiteral("USERNAME"), other ? QStringLiteral("other") : kAccount);
        site.setParam(QStringLiteral("DATETIME"), inMonth(seconds));
        site.setParam(QStringLiteral("SITE"), QStringLiteral("host%1.example.test").arg(host));
        site.setParam(QStringLiteral("TRAFFIC"), qint64(random.bounded(60000)));
        site.execute();
    }
    Query program(log, logdb::InsApp);
    program.setParam(QStringLiteral("USERNAME"), kAccount);
    for (int i = 0; i < 100'000; ++i) {
        const DateTime start = inMonth(i * 26.7);
        const double length = random.bounded(3600) / 86400.0;
        program.setParam(QStringLiteral("APPNAME"),
                         QStringLiteral("/usr/lib/program%1/bin/program%1").arg(random.bounded(200)));
        program.setParam(QStringLiteral("STARTTIME"), start);
        program.setParam(QStringLiteral("ENDTIME"), DateTime(start.days() + length));
        program.setParam(QStringLiteral("WORKTIME"), DateTime(length));
        program.execute();
    }
    Query event(log, logdb::Loging);
    event.setParam(QStringLiteral("USERNAME"), kAccount);
    event.setParam(QStringLiteral("ACTION"), QStringLiteral("START"));
    for (int i = 0; i < 30'000; ++i) {
        event.setParam(QStringLiteral("DATETIME"), inMonth(i * 89.0));
        event.setParam(QStringLiteral("MESSAGE"), i % 100 == 0 ? logdb::kProgramStarted : logdb::kBreakStart);
        event.execute();
    }
    log.commit();
    log.executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

double bestOfThree(const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The report's query run by the sqlite3 tool, its rows to /dev/null.
void runSqliteTool(const QString& path, ReportKind kind)
{
    const QString script = QStringLiteral(".parameter set :username \"'%1'\"\n"
                                          ".parameter set :datetimeB %2\n"
                                          ".parameter set :datetimeE %3\n"
                                          "%4;\n")
                               .arg(kAccount)
                               .arg(DateTime::fromCivil(kFrom.year(), kFrom.month(), kFrom.day()).days(), 0, 'g', 17)
                               .arg(std::nextafter(DateTime::fromCivil(2026, 4, 1).days(), 0.0), 0, 'g', 17)
                               .arg(translateJet(reportSql(kind)).sql);
    QProcess sqlite;
    sqlite.setStandardOutputFile(QProcess::nullDevice());
    sqlite.start(QStringLiteral("/usr/bin/sqlite3"), {QStringLiteral("-batch"), path});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
        std::fprintf(stderr, "sqlite3 failed: %s\n", sqlite.readAllStandardError().constData());
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString zrnkd = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZRNKD_PATH);

    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Log"));
    const QString logPath = logdb::userLogPath(folder.path(), kAccount);
    QFile::copy(QStringLiteral(KELDRIN_TEMPLATE_DIR "/Log.mdb"), logPath);
    QFile::setPermissions(logPath, QFile::ReadOwner | QFile::WriteOwner);
    std::printf("filling the log ...\n");
    fillLog(logPath);
    std::printf("log: %.0f MB, 1,050,000 INETLOG rows (1,000,000 of the account), 100,000 APPLICATIONS rows, "
                "30,000 events; period %s to %s\n",
                QFileInfo(logPath).size() / 1e6, qPrintable(kFrom.toString(Qt::ISODate)),
                qPrintable(kTo.toString(Qt::ISODate)));

    // As root the reader runs as "nobody", standing in for the account.
    const passwd* nobody = ::getpwnam("nobody");
    const AccountIdentity identity = ::geteuid() == 0 && nobody
        ? AccountIdentity{nobody->pw_uid, nobody->pw_gid, QStringLiteral("/nonexistent")}
        : AccountIdentity{::geteuid(), ::getegid(), QDir::homePath()};
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder.path() + QStringLiteral("/Log")).constData(), 01777);
    [[maybe_unused]] const int owned = ::chown(QFile::encodeName(logPath).constData(), identity.uid, identity.gid);
    AccountReportReader reader(zrnkd, ProgramFolder(folder.path()), [&](const QString&) { return identity; });
    const SystemClock clock;

    ReportModel model;
    QTreeView list;
    list.setUniformRowHeights(true);
    list.setRootIsDecorated(false);
    list.setAlternatingRowColors(true);
    list.setModel(&model);
    list.resize(900, 500);
    list.show();

    std::printf("\n%-24s %8s %12s %12s %7s %12s\n", "report", "rows", "sqlite3 ms", "zrnkd ms", "ratio",
                "in-process ms");
    for (ReportKind kind : kAllReports) {
        if (kind == ReportKind::RecentDocs)
            continue;
        const ReportRequest request{kind, kAccount, kFrom, kTo};
        const double tool = bestOfThree([&] { runSqliteTool(logPath, kind); });
        qsizetype rows = 0;
        const double ours = bestOfThree([&] {
            model.setTable(reader.read(request));
            list.grab();  // lays out and paints the rows shown
            rows = model.rowCount();
        });
        const double inProcess = bestOfThree([&] { readReport(request, {logPath, {}}, clock); });
        std::printf("%-24s %8lld %12.1f %12.1f %7.2f %12.1f\n", qPrintable(reportEntryText(kind)),
                    static_cast<long long>(rows), tool, ours, ours / tool, inProcess);
    }

    // A log made from an earlier template: its first read adds two indexes.
    const QString oldLog = logdb::userLogPath(folder.path(), QStringLiteral("old"));
    QFile::copy(logPath, oldLog);
    {
        Connection connection(clock);
        connection.open(logdb::connectionText(oldLog), OpenMode::ReadWrite);
        connection.executeScript(
            QStringLiteral("DROP INDEX APPLICATIONS_USERNAME_STARTTIME; DROP INDEX mainlogbase_USERNAME_DATETIME"));
    }
    QElapsedTimer timer;
    timer.start();
    readReport({ReportKind::Logons, kAccount, kFrom, kTo}, {oldLog, {}}, clock);
    std::printf("\nfirst read of a log of an earlier template (adds two indexes, then \"Work time\"): %.0f ms\n",
                timer.nsecsElapsed() / 1e6);
    return 0;
}

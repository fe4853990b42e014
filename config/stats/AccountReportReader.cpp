#include "config/stats/AccountReportReader.h"

#include "config/stats/RecentDocuments.h"
#include "config/stats/ReportStream.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>

#include <grp.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace keldrin::config {

namespace {

constexpr qint64 kMaxAnswerBytes = qint64(1) << 30;
constexpr int kReaderTimeoutMs = 10 * 60 * 1000;

QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// The reader's own error output, shortened to its first line.
QString firstLineOf(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
}

}  // namespace

std::optional<AccountIdentity> passwdIdentity(const QString& account)
{
    const passwd* entry = ::getpwnam(account.toLocal8Bit().constData());
    if (!entry)
        return std::nullopt;
    return AccountIdentity{entry->pw_uid, entry->pw_gid, QFile::decodeName(entry->pw_dir)};
}

AccountReportReader::AccountReportReader(QString readerProgram, ProgramFolder folder, IdentityLookup lookup)
    : readerProgram_(std::move(readerProgram)), folder_(std::move(folder)), lookup_(std::move(lookup))
{}

ReportTable AccountReportReader::read(const ReportRequest& request)
{
    const std::optional<AccountIdentity> identity = lookup_(request.account);
    if (!identity)
        throw ReportError(QStringLiteral("there is no account named \"%1\"").arg(request.account));
    const bool switchRights = ::geteuid() == 0;
    if (switchRights && identity->uid == 0)
        throw ReportError(
            QStringLiteral("the reports of \"%1\" are not read with administrator rights").arg(request.account));

    QProcess reader;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    reader.setProcessEnvironment(environment);
    reader.setWorkingDirectory(QStringLiteral("/"));
    const uid_t uid = identity->uid;
    const gid_t gid = identity->gid;
    reader.setChildProcessModifier([switchRights, uid, gid] {
        // Between fork and exec: system calls only.
        if (switchRights && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            static const char message[] = "cannot take the account's rights\n";
            [[maybe_unused]] const auto written = ::write(2, message, sizeof message - 1);
            ::_exit(126);
        }
        ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    });
    reader.start(readerProgram_,
                 {QString::fromLatin1(kReportReaderOption), reportKey(request.kind), request.account,
                  isoDate(request.from), isoDate(request.to), folder_.userLogPath(request.account),
                  recentlyUsedListPath(identity->home)});
    if (!reader.waitForStarted())
        throw ReportError(
            QStringLiteral("cannot start the report reader %1: %2").arg(readerProgram_, reader.errorString()));
    reader.closeWriteChannel();

    QByteArray answer;
    const QDeadlineTimer deadline(kReaderTimeoutMs);
    while (reader.state() != QProcess::NotRunning) {
        reader.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        answer += reader.readAllStandardOutput();
        if (answer.size() > kMaxAnswerBytes || deadline.hasExpired()) {
            reader.kill();
            reader.waitForFinished();
            throw ReportError(answer.size() > kMaxAnswerBytes
                                  ? QStringLiteral("the report is too large")
                                  : QStringLiteral("the report reader did not answer in time"));
        }
    }
    answer += reader.readAllStandardOutput();
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        const QString reason = firstLineOf(reader.readAllStandardError());
        throw ReportError(QStringLiteral("the report reader ended without a report%1")
                              .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
    return decodeReport(answer);
}

int runReportReader(const QStringList& arguments)
{
    const auto answer = [](const QByteArray& bytes) {
        const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout)
                == static_cast<size_t>(bytes.size())
            && std::fflush(stdout) == 0;
        return written ? 0 : 1;
    };
    const std::optional<ReportKind> kind = reportNamed(arguments.value(0));
    const QDate from = QDate::fromString(arguments.value(2), Qt::ISODate);
    const QDate to = QDate::fromString(arguments.value(3), Qt::ISODate);
    if (arguments.size() != 6 || !kind || !from.isValid() || !to.isValid())
        return answer(encodeReportFailure(QStringLiteral("the report reader was started with wrong arguments")));

    const SystemClock clock;
    try {
        return answer(
            encodeReport(readReport({*kind, arguments.at(1), from, to}, {arguments.at(4), arguments.at(5)}, clock)));
    } catch (const ReportError& error) {
        return answer(encodeReportFailure(error.message()));
    } catch (const std::exception& error) {
        return answer(encodeReportFailure(QString::fromLocal8Bit(error.what())));
    }
}

}  // namespace keldrin::config

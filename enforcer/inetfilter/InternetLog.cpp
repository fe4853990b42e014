#include "enforcer/inetfilter/InternetLog.h"

#include "enforcer/core/LogDatabase.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"


namespace keldrin {

InternetLog::InternetLog(LogDatabase& log, const Clock& clock, TrafficAccount& traffic,
                         std::function<void(const QString&)> commitFailed)
    : log_(log), clock_(clock), traffic_(traffic), commitFailed_(std::move(commitFailed))
{
    commitTimer_.setSingleShot(true);
    commitTimer_.setInterval(0);
    connect(&commitTimer_, &QTimer::timeout, this, &InternetLog::commitFromTimer);
}

InternetLog::~InternetLog()
{
    try {
        commit();
    } catch (const DatabaseError&) {
        // Nothing left to report to at destruction; the batch is rolled back.
    }
}

void InternetLog::LogInternetRow(const QString& site, qint64 trafficFigure, const QString& access)
{
    Connection& connection = log_.connection();
    if (!batchOpen_) {
        ownsTransaction_ = connection.isOpen() && !connection.inTransaction();
        if (ownsTransaction_)
            connection.begin();
        batchOpen_ = true;
        batchStartMs_ = clock_.monotonicMs();
        commitTimer_.start();
    }
    const DateTime now = clock_.now();
    Query& insert = log_.InsInternet;
    insert.close();
    insert.setParam(QStringLiteral("USERNAME"), log_.userName());
    insert.setParam(QStringLiteral("SITE"), site);
    insert.setParam(QStringLiteral("ACCESS"), access);
    insert.setParam(QStringLiteral("EXE"), QString(QLatin1String("")));
    insert.setParam(QStringLiteral("DATETIME"), now);
    insert.setParam(QStringLiteral("TRAFFIC"), trafficFigure);
    insert.setParam(QStringLiteral("TOTALTIME"), QString(QLatin1String("")));
    insert.execute();
    ++pendingRows_;
    traffic_.rowWritten(trafficFigure, now);
    if (pendingRows_ >= kMaxBatchRows || clock_.monotonicMs() - batchStartMs_ >= kMaxBatchMs)
        commit();
}

void InternetLog::commit()
{
    commitTimer_.stop();
    if (!batchOpen_)
        return;
    batchOpen_ = false;
    pendingRows_ = 0;
    Connection& connection = log_.connection();
    // A connection that was reopened meanwhile has no transaction of ours left.
    if (!ownsTransaction_ || !connection.inTransaction())
        return;
    try {
        connection.commit();
    } catch (const DatabaseError&) {
        traffic_.reset();
        try {
            connection.rollback();
        } catch (const DatabaseError&) {
            // The commit's error is the one to report.
        }
        throw;
    }
}

void InternetLog::commitFromTimer()
{
    try {
        commit();
    } catch (const DatabaseError& error) {
        if (commitFailed_)
            commitFailed_(QString::fromStdString(error.what()));
    }
}

}  // namespace keldrin

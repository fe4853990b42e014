#include "enforcer/inetfilter/InternetLog.h"

#include "enforcer/core/LogConnection.h"
#include "enforcer/inetfilter/InternetLogTable.h"
#include "enforcer/inetfilter/TrafficAccount.h"
#include "platform/Clock.h"
#include "platform/database/DatabaseError.h"

namespace keldrin::enforcer {

InternetLog::InternetLog(InternetLogTable& table, TrafficAccount& traffic,
                         std::function<void(const QString&)> commitFailed)
    : table_(table), traffic_(traffic), commitFailed_(std::move(commitFailed))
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
    const Clock& clock = table_.log().clock();
    Connection& connection = table_.log().connection();
    if (!batchOpen_) {
        ownsTransaction_ = connection.isOpen() && !connection.inTransaction();
        if (ownsTransaction_)
            connection.begin();
        batchOpen_ = true;
        batchStartMs_ = clock.monotonicMs();
        commitTimer_.start();
    }
    const DateTime now = clock.now();
    table_.insert(now, site, access, trafficFigure);
    ++pendingRows_;
    traffic_.rowWritten(trafficFigure, now);
    if (pendingRows_ >= kMaxBatchRows || clock.monotonicMs() - batchStartMs_ >= kMaxBatchMs)
        commit();
}

void InternetLog::commit()
{
    commitTimer_.stop();
    if (!batchOpen_)
        return;
    batchOpen_ = false;
    pendingRows_ = 0;
    Connection& connection = table_.log().connection();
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

}  // namespace keldrin::enforcer

/*
 * Runs a list of access steps on a worker thread and reports back on the job's own thread. start()
 * launches the thread, and each step goes through a PathProtection. The summed report comes back
 * as a queued call that ends the run and emits finished.
 */
#include "config/protection/AccessJob.h"

#include <utility>

namespace keldrin::config {

AccessJob::AccessJob(AccessObjects& objects, ProgramFolder programFolder, QObject* parent)
    : QObject(parent), objects_(objects), programFolder_(std::move(programFolder))
{
}

AccessJob::~AccessJob()
{
    if (thread_.joinable())
        thread_.join();
}

bool AccessJob::start(AccountId account, const QList<Step>& steps)
{
    if (running_)
        return false;
    running_ = true;
    objectsDone_ = 0;
    thread_ = std::thread([this, account, steps] {
        PathProtection protection(objects_, programFolder_);
        AccessReport report;
        for (const Step& step : steps)
            report.add(step.kind == AccessKind::Deny ? protection.protectPath(step.path, account, &objectsDone_)
                                                     : protection.unprotectPath(step.path, account, &objectsDone_));
        // Delivered on the job's own thread; dropped when the job is gone.
        QMetaObject::invokeMethod(
            this,
            [this, report] {
                // The worker has posted this call but may still be returning. Joining it first
                // means the next start() never assigns to a thread_ that is still joinable.
                thread_.join();
                running_ = false;
                emit finished(report);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace keldrin::config

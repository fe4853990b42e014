#pragma once

#include "config/protection/PathProtection.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace keldrin::config {

// Closes or opens paths to an account on a thread of its own, so the window
// stays responsive during a long walk. One run at a time: a second start
// while one runs is refused. The count of objects written can be read at any
// time; at the end of a run `finished` brings the report of all its steps.
//
// The job is used from the thread that made it; the objects and the program
// folder outlive it. Destroying it waits for a run to end (its report is
// then not delivered).
class AccessJob : public QObject {
    Q_OBJECT
public:
    struct Step {
        QString path;
        AccessKind kind = AccessKind::Deny;
    };

    AccessJob(AccessObjects& objects, ProgramFolder programFolder, QObject* parent = nullptr);
    ~AccessJob() override;

    bool running() const { return running_; }
    // Starts `steps` in order for `account`; false, with nothing started,
    // while a run goes on.
    bool start(AccountId account, const QList<Step>& steps);
    // Objects written so far by the current run (or the last one).
    qint64 objectsDone() const { return objectsDone_.load(std::memory_order_relaxed); }

signals:
    // The run has ended: every step's report, added up.
    void finished(const keldrin::config::AccessReport& report);

private:
    AccessObjects& objects_;
    ProgramFolder programFolder_;
    std::thread thread_;
    bool running_ = false;
    std::atomic<qint64> objectsDone_{0};
};

}  // namespace keldrin::config

Q_DECLARE_METATYPE(keldrin::config::AccessReport)

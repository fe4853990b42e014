#pragma once

#include <QObject>

namespace keldrin {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered on the thread's
// event loop (through a self-pipe), so the program can run its orderly exit
// instead of dying mid-write. Only one instance may exist per process.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // Emitted once per received signal; `signalNumber` says which.
    void terminationRequested(int signalNumber);

private:
    void readPending();
};

}  // namespace keldrin

#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

// The guard's diagnostic output: each line stamped with the date and time and
// handed to the sink (standard error in the program, where the service
// manager's journal keeps it). An error that repeats tick after tick is
// written once per source until the source succeeds or fails differently.
class GuardDiagnostics {
public:
    using Sink = std::function<void(const QString& line)>;

    // `clock` outlives this object.
    GuardDiagnostics(const Clock& clock, Sink sink);

    void note(const QString& text);
    // Writes `text` unless it is what was last reported for `source`.
    void reportOnce(const QString& source, const QString& text);
    // The source works again: its next error is written whatever it is.
    void succeeded(const QString& source);

private:
    const Clock& clock_;
    Sink sink_;
    QHash<QString, QString> lastReported_;
};

}  // namespace keldrin::guard

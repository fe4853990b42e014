#pragma once

#include <QString>

#include <functional>

namespace keldrin::enforcer {

class DiagnosticLog;

// Reports the errors that end an event of the enforcer. Each error goes to the
// diagnostic log (and so to standard error) and to the message display. A
// periodic check whose error repeats tick after tick is reported once: an error
// is reported again only after its source succeeded or failed differently.
class ErrorReporter {
public:
    // Shows a message to the person at the screen (a message box titled with the
    // application title in the program; nothing when there is no screen).
    using Display = std::function<void(const QString& text)>;

    ErrorReporter(DiagnosticLog& log, Display display);

    // Reports `text` for `source` unless it is the error last reported for it.
    void report(const QString& source, const QString& text);
    // The source succeeded: its next error is reported again.
    void succeeded(const QString& source);
    // Runs one event's work for `source`: on success marks the source as
    // succeeded and returns true; an exception ends the work, is reported as
    // above and gives false (what the work did before it stays done).
    bool run(const QString& source, const std::function<void()>& work);
    // Where the reports go.
    DiagnosticLog& diagnostics() { return log_; }

private:
    DiagnosticLog& log_;
    Display display_;
};

}  // namespace keldrin::enforcer

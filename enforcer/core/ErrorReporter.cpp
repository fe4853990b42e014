#include "enforcer/core/ErrorReporter.h"

#include "enforcer/core/DiagnosticLog.h"

#include <exception>

namespace keldrin::enforcer {

ErrorReporter::ErrorReporter(DiagnosticLog& log, Display display) : log_(log), display_(std::move(display)) {}

void ErrorReporter::report(const QString& source, const QString& text)
{
    if (!log_.addOnce(source, QStringLiteral("error in ") + source + QStringLiteral(": ") + text))
        return;
    if (display_)
        display_(text);
}

void ErrorReporter::succeeded(const QString& source)
{
    log_.forget(source);
}

bool ErrorReporter::run(const QString& source, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        report(source, QString::fromStdString(error.what()));
        return false;
    }
    succeeded(source);
    return true;
}

}  // namespace keldrin::enforcer

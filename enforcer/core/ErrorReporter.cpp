#include "enforcer/core/ErrorReporter.h"

#include "enforcer/core/DiagnosticLog.h"

#include <exception>

namespace keldrin {

ErrorReporter::ErrorReporter(DiagnosticLog& log, Display display) : log_(log), display_(std::move(display)) {}

void ErrorReporter::report(const QString& source, const QString& text)
{
    auto it = lastError_.find(source);
    if (it != lastError_.end() && *it == text)
        return;
    lastError_.insert(source, text);
    log_.add(QStringLiteral("error in ") + source + QStringLiteral(": ") + text);
    if (display_)
        display_(text);
}

void ErrorReporter::succeeded(const QString& source)
{
    lastError_.remove(source);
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

}  // namespace keldrin

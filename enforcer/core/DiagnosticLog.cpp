#include "enforcer/core/DiagnosticLog.h"

#include "platform/Clock.h"

namespace keldrin {

DiagnosticLog::DiagnosticLog(const Clock& clock, Echo echo) : clock_(clock), echo_(std::move(echo)) {}

void DiagnosticLog::add(const QString& line)
{
    lines_.append(line);
    if (lines_.size() > kMaxLines)
        lines_.clear();
    if (echo_)
        echo_(clock_.now().format(QStringLiteral("yyyy-mm-dd hh:nn:ss")) + QStringLiteral(" kdnwatch: ") + line);
}

void DiagnosticLog::addStamped(const QString& separator, const QString& text)
{
    add(clock_.now().toDefaultText() + separator + text);
}

}  // namespace keldrin

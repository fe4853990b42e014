/*
 * Keeps diagnostic lines in memory and echoes them to an optional sink, collapsing runs of
 * identical text into one count line. addOnce suppresses a line repeated under the same key until
 * forget clears that key.
 */
#include "enforcer/core/DiagnosticLog.h"

#include "platform/Clock.h"

namespace keldrin::enforcer {

DiagnosticLog::DiagnosticLog(const Clock& clock, Echo echo) : clock_(clock), echo_(std::move(echo)) {}

void DiagnosticLog::add(const QString& line)
{
    append(line, line);
}

void DiagnosticLog::addStamped(const QString& separator, const QString& text)
{
    // Repeats are compared on separator and text only, so the time stamp does not stop collapsing.
    append(clock_.now().toDefaultText() + separator + text, separator + text);
}

bool DiagnosticLog::addOnce(const QString& key, const QString& line)
{
    const auto last = lastOnce_.constFind(key);
    if (last != lastOnce_.cend() && *last == line)
        return false;
    lastOnce_.insert(key, line);
    add(line);
    return true;
}

void DiagnosticLog::forget(const QString& key)
{
    lastOnce_.remove(key);
}

void DiagnosticLog::append(const QString& line, const QString& text)
{
    lines_.append(line);
    // Past kMaxLines the whole buffer is cleared, not just the oldest line.
    if (lines_.size() > kMaxLines)
        lines_.clear();
    if (text == lastText_) {
        ++repeats_;
        return;
    }
    // With three identical texts, the first is echoed and the next two are counted. A different
    // line then echoes "came 2 more times" before itself.
    if (repeats_ > 0)
        echo(QStringLiteral("(the previous line came %1 more times)").arg(repeats_));
    repeats_ = 0;
    lastText_ = text;
    echo(line);
}

void DiagnosticLog::echo(const QString& text)
{
    if (echo_)
        echo_(clock_.now().format(QStringLiteral("yyyy-mm-dd hh:nn:ss")) + QStringLiteral(" kdnwatch: ") + text);
}

}  // namespace keldrin::enforcer

/*
 * Stamps each diagnostic line with the clock's time and hands it to the sink, remembering the last
 * text reported for each source so that an unchanged repeated error is written only once.
 */
#include "guard/GuardDiagnostics.h"

#include "platform/Clock.h"

namespace keldrin::guard {

GuardDiagnostics::GuardDiagnostics(const Clock& clock, Sink sink) : clock_(clock), sink_(std::move(sink)) {}

void GuardDiagnostics::note(const QString& text)
{
    if (sink_)
        sink_(clock_.now().format(QStringLiteral("yyyy-mm-dd hh:nn:ss")) + QStringLiteral(" keldrin-guard: ") + text);
}

void GuardDiagnostics::reportOnce(const QString& source, const QString& text)
{
    const auto found = lastReported_.find(source);
    // Only the same text for the same source is held back; any other text replaces the stored one
    // and is written.
    if (found != lastReported_.end() && *found == text)
        return;
    lastReported_.insert(source, text);
    note(text);
}

void GuardDiagnostics::succeeded(const QString& source)
{
    lastReported_.remove(source);
}

}  // namespace keldrin::guard

/*
 * Writes each guard event as one readable diagnostic line and, when a database was given, as an
 * event-log row, with database failures reported once per distinct message.
 */
#include "guard/GuardEvents.h"

#include "guard/GuardDatabase.h"
#include "guard/GuardDiagnostics.h"

namespace keldrin::guard {

namespace {
const QString kSource = QStringLiteral("event log");
}

GuardEvents::GuardEvents(GuardDiagnostics& diagnostics, GuardDatabase* database)
    : diagnostics_(diagnostics), database_(database)
{}

void GuardEvents::record(const QString& account, const QString& session, const QString& event, const QString& detail)
{
    QString line = event;
    // For example event E, account a, session 3 and detail d give "E [a, session 3]: d"; without
    // an account no bracket is written, even when a session is given.
    if (!account.isEmpty())
        line += QStringLiteral(" [%1%2]").arg(account, session.isEmpty() ? QString() : QStringLiteral(", session ") + session);
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + detail;
    diagnostics_.note(line);
    if (database_ == nullptr)
        return;
    try {
        database_->appendEvent(account, session, event, detail);
        // Clears the once-only hold, so the next failure is written again.
        diagnostics_.succeeded(kSource);
    } catch (const DatabaseError& error) {
        diagnostics_.reportOnce(kSource, QStringLiteral("cannot write the event log: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

}  // namespace keldrin::guard

/*
 * Decides, for each session, whether a live enforcer runs, reading the process table through
 * table_. refresh must come first in each check: it rereads process 1's namespaces and empties the
 * per-uid cache. hasLiveEnforcer then reads a uid's processes once per check, and every session of
 * that account reuses the list.
 */
#include "guard/EnforcerPresence.h"

#include "platform/os/EarlierInstance.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace keldrin::guard {

EnforcerPresence::EnforcerPresence(const ProcessTable& table, QString enforcerPath) : table_(table)
{
    // /proc names a program by its canonical path.
    const QString canonical = QFileInfo(enforcerPath).canonicalFilePath();
    // The canonical path is empty when the file cannot be resolved; the given path is then
    // compared as it is.
    enforcerPath_ = canonical.isEmpty() ? enforcerPath : canonical;
}

void EnforcerPresence::refresh()
{
    init_ = table_.namespacesOf(1);
    processesByUid_.clear();
}

QString EnforcerPresence::localDisplayName(const QString& display)
{
    // This accepts an optional "unix" prefix, a colon, the display number and an optional screen.
    // For example, "unix:0.1" gives ":0", ":10.0" gives ":10", and "host:0" gives the empty text.
    static const QRegularExpression local(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const QRegularExpressionMatch match = local.match(display);
    return match.hasMatch() ? QLatin1Char(':') + match.captured(1) : QString();
}

bool EnforcerPresence::isLive(const ProcessRecord& process, const LoginSession& session) const
{
    if (process.image != enforcerPath_ || process.realUid != session.uid || process.effectiveUid != session.uid)
        return false;
    // These are the process state letters for stopped, tracing stop, zombie and dead.
    if (QByteArrayLiteral("TtZX").contains(process.state) || process.traced || onlyAnswers(table_.argumentsOf(process.pid)))
        return false;
    const ProcessNamespaces namespaces = table_.namespacesOf(process.pid);
    // A zero from process 1 means its namespace could not be read, and then any value is accepted.
    const auto sameNamespace = [](quint64 ours, quint64 init) { return init == 0 || ours == init; };
    if (!sameNamespace(namespaces.mount, init_.mount) || !sameNamespace(namespaces.user, init_.user))
        return false;
    const QString sessionDisplay = localDisplayName(session.display);
    // When logind names no local display for the session, an enforcer on any display counts.
    if (sessionDisplay.isEmpty())
        return true;
    return localDisplayName(table_.environmentOf(process.pid).value(QStringLiteral("DISPLAY"))) == sessionDisplay;
}

bool EnforcerPresence::hasLiveEnforcer(const LoginSession& session)
{
    auto found = processesByUid_.find(session.uid);
    if (found == processesByUid_.end())
        found = processesByUid_.insert(session.uid, table_.processesOf(session.uid));
    return std::any_of(found->begin(), found->end(),
                       [&](const ProcessRecord& process) { return isLive(process, session); });
}

}  // namespace keldrin::guard

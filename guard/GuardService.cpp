/*
 * Runs the guard's check on a one-second Qt timer. Each tick first counts the stretch just ended
 * for the accounts chosen on the previous tick. It then rebuilds the restricted accounts from the
 * profile policies and the logind sessions, decides anew which accounts count, and passes each
 * account to time enforcement and each of its sessions to the enforcer watch. State kept for
 * accounts or sessions that have gone is dropped through keepOnly. Counters are flushed every
 * kFlushMs and at stop, and the web-traffic part is told the restricted accounts only when that
 * list changes.
 */
#include "guard/GuardService.h"

#include "guard/GuardDiagnostics.h"
#include "platform/Clock.h"
#include "platform/os/LoginManager.h"
#include "shared/timerules/TimeRules.h"

#include <algorithm>

namespace keldrin::guard {

// Members are built in their declared order, so database_ exists before events_ takes its address,
// and requests_ and launcher_ exist before the members that hold references to them; reordering
// the fields in the header would hand out references to members not yet built.
GuardService::GuardService(const ProgramFolder& folder, std::unique_ptr<StateFolder> state,
                           const GuardServices& services, GuardDiagnostics& diagnostics, QObject* parent)
    : QObject(parent),
      folder_(folder),
      services_(services),
      diagnostics_(diagnostics),
      state_(std::move(state)),
      database_(services.clock),
      events_(diagnostics, &database_),
      policies_(folder, services.clock, diagnostics),
      timeKeeper_(services.clock, &database_, diagnostics),
      requests_(services.clock, services.login, diagnostics),
      timeEnforcement_(services.clock, services.login, requests_, events_),
      presence_(services.processes, folder.program(QStringLiteral("kdnwatch"))),
      launcher_(services.processes, services.accounts, services.starter, folder.program(QStringLiteral("kdnwatch"))),
      enforcerWatch_(services.clock, requests_, events_, launcher_)
{
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &GuardService::tick);
}

GuardService::~GuardService() = default;

bool GuardService::start(QString* error)
{
    try {
        // A database that cannot be opened fails the whole start: no event is recorded and no
        // timer runs.
        database_.open(state_->databasePath());
    } catch (const DatabaseError& failure) {
        *error = QStringLiteral("cannot open %1: %2").arg(state_->databasePath(), QString::fromLocal8Bit(failure.what()));
        return false;
    }
    events_.record({}, {}, GuardEvents::kGuardStarted,
                   QStringLiteral("program folder %1, state folder %2").arg(folder_.path(), state_->path()));
    if (services_.web != nullptr)
        startWebTraffic();
    // Starts the flush period now; lastFlushMs_ is still 0 at this point, so without this the
    // first tick would flush at once.
    lastFlushMs_ = services_.clock.monotonicMs();
    tick();
    timer_.start();
    return true;
}

StopReason GuardService::stopReasonOf(const QString& account, const AccountPolicy& policy)
{
    const DateTime now = services_.clock.now();
    const timerules::GuardCounters counters = timeKeeper_.counters(account);
    // The checks run in this order, so a forbidden hour wins even when a total is also used up,
    // and the daily total wins over the weekly one.
    if (timerules::scheduleForbids(policy.user, policy.schedule, now))
        return StopReason::ForbiddenHour;
    if (timerules::dayLimitExceeded(policy.user, counters.workedOn(now), now))
        return StopReason::DailyTotal;
    if (timerules::weekLimitExceeded(policy.user, counters.usedInWeekOf(now)))
        return StopReason::WeeklyTotal;
    return StopReason::None;
}

QMap<QString, GuardService::Restricted> GuardService::restrictedAccounts()
{
    const std::int64_t now = services_.clock.monotonicMs();
    const bool policiesChanged = policies_.refresh();
    if (policiesChanged) {
        QStringList names = policies_.policies().keys();
        events_.record({}, {}, GuardEvents::kRestrictedAccounts,
                       names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")));
    }
    // A changed profile also empties the account cache at once, so a new row is looked up on this
    // tick rather than up to kAccountLookupMs later.
    if (policiesChanged || now - accountCacheMs_ >= kAccountLookupMs) {
        accountCache_.clear();
        accountCacheMs_ = now;
    }

    QMap<QString, Restricted> restricted;
    const QList<LoginSession> sessions = services_.login.sessions();
    const QMap<QString, AccountPolicy>& policies = policies_.policies();
    for (auto it = policies.begin(); it != policies.end(); ++it) {
        auto cached = accountCache_.find(it.key());
        if (cached == accountCache_.end())
            cached = accountCache_.insert(it.key(), services_.accounts.lookUp(it.key()));
        if (!cached.value())
            continue;  // a row of no account of this machine
        Restricted entry{*cached.value(), it.value(), {}};
        // Only graphical sessions of the account's uid are kept; an account with none still
        // appears in the result, with an empty list, for the flush and the web restrictions.
        for (const LoginSession& session : sessions)
            if (session.uid == entry.account.uid && session.isGraphical())
                entry.sessions.append(session);
        restricted.insert(it.key(), std::move(entry));
    }
    return restricted;
}

void GuardService::tick()
{
    if (stopped_)
        return;
    // The stretch since the last check counts for the accounts that were
    // counting then; what counts next is decided below.
    timeKeeper_.count(counting_);
    const QMap<QString, Restricted> restricted = restrictedAccounts();
    // Refreshed once per tick, after the sessions are read, so every hasLiveEnforcer call below
    // sees the same snapshot.
    presence_.refresh();

    QSet<QString> counting;
    QSet<QString> withSessions;
    QSet<QString> sessionIds;
    for (auto it = restricted.begin(); it != restricted.end(); ++it) {
        const Restricted& entry = it.value();
        // An account without a graphical session neither counts nor is checked, and leaving it out
        // of withSessions lets keepOnly forget its enforcement state.
        if (entry.sessions.isEmpty())
            continue;
        withSessions.insert(it.key());
        const StopReason reason = stopReasonOf(it.key(), entry.policy);
        // Time counts only while at least one session is active and no stop reason applies; an
        // account at its daily total with an active session is still checked but no longer
        // counted.
        const bool inFront = std::any_of(entry.sessions.begin(), entry.sessions.end(),
                                         [](const LoginSession& session) { return session.active; });
        if (inFront && reason == StopReason::None)
            counting.insert(it.key());
        timeEnforcement_.check(it.key(), entry.policy, reason, entry.sessions);
        for (const LoginSession& session : entry.sessions) {
            sessionIds.insert(session.id);
            enforcerWatch_.check(session, presence_.hasLiveEnforcer(session));
        }
    }
    // Replaced whole, so an account that has lost its active session or reached a limit stops
    // counting at the next tick's count call.
    counting_ = counting;
    timeEnforcement_.keepOnly(withSessions);
    enforcerWatch_.keepOnly(sessionIds);
    requests_.keepOnly(sessionIds);

    if (services_.clock.monotonicMs() - lastFlushMs_ >= kFlushMs)
        flushCounters(restricted);
    updateWebRestrictions(restricted);
}

void GuardService::flushCounters(const QMap<QString, Restricted>& restricted)
{
    // Reset first, so the next period runs from the start of this flush.
    lastFlushMs_ = services_.clock.monotonicMs();
    // Only accounts that the time keeper hands back are published, and only while they are still
    // restricted, because the uid and gid of the published file come from the restricted entry.
    for (const QString& account : timeKeeper_.flush()) {
        const auto found = restricted.find(account);
        if (found == restricted.end())
            continue;
        const QByteArray text = timerules::guardCountersToText(timeKeeper_.counters(account));
        QString error;
        // One diagnostic source per account, so a failure for one account neither hides nor clears
        // the report of another.
        const QString source = QStringLiteral("publish ") + account;
        if (state_->publishCounters(found->account.uid, found->account.gid, text, &error))
            diagnostics_.succeeded(source);
        else
            diagnostics_.reportOnce(source, error);
    }
}

void GuardService::startWebTraffic()
{
    // Stamped even when the start fails, so updateWebRestrictions waits kWebRetryMs before trying
    // again.
    lastWebStartMs_ = services_.clock.monotonicMs();
    QString error;
    if (!services_.web->start(&error)) {
        // The same error again is not logged; a different one is.
        if (error != webStartError_)
            events_.record({}, {}, GuardEvents::kWebFilterNotStarted, error);
        webStartError_ = error;
        return;
    }
    webStarted_ = true;
    webRestrictions_.reset();  // the started part hears the restricted accounts at once
    // A stored error means earlier tries failed, so this success is logged as a recovery; a
    // success on the first try writes no event.
    if (!webStartError_.isEmpty())
        events_.record({}, {}, GuardEvents::kWebFilterStarted, {});
}

void GuardService::updateWebRestrictions(const QMap<QString, Restricted>& restricted)
{
    if (services_.web == nullptr)
        return;
    if (!webStarted_) {
        if (services_.clock.monotonicMs() - lastWebStartMs_ < kWebRetryMs)
            return;
        startWebTraffic();
        if (!webStarted_)
            return;
    }
    QList<WebRestriction> accounts;
    for (const Restricted& entry : restricted)
        accounts.append(WebRestriction{entry.account.uid, entry.account.name, entry.policy.user});
    // Sorted by uid, so the comparison with the list last sent does not depend on the map's order
    // by name.
    std::sort(accounts.begin(), accounts.end(),
              [](const WebRestriction& a, const WebRestriction& b) { return a.uid < b.uid; });
    // webRestrictions_ is reset by each successful start, so the first update after a start always
    // sends, even an empty list.
    if (webRestrictions_ == accounts)
        return;
    webRestrictions_ = accounts;
    services_.web->setRestrictedAccounts(accounts);
}

void GuardService::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    timer_.stop();
    // Counts the stretch since the last tick before flushing, so that time is stored too.
    timeKeeper_.count(counting_);
    // restrictedAccounts supplies the uid and gid that each published counter file needs.
    flushCounters(restrictedAccounts());
    if (webStarted_)
        services_.web->stop();
    events_.record({}, {}, GuardEvents::kGuardStopped, {});
}

}  // namespace keldrin::guard

/*
 * Keeps each account's day and week counters in entries_, made on first use and filled once from
 * the database by load. count adds each counting account's elapsed time after rolling its day and
 * week over, and moves every entry's marks to now. counters rolls over and gives whole seconds;
 * flush writes dirty entries, reading the stored values first if that has not yet succeeded.
 */
#include "guard/TimeKeeper.h"

#include "guard/GuardDatabase.h"
#include "guard/GuardDiagnostics.h"
#include "platform/Clock.h"
#include "shared/timerules/TimeRules.h"

#include <algorithm>

namespace keldrin::guard {

namespace {
const QString kSource = QStringLiteral("time counters");
}

TimeKeeper::TimeKeeper(const Clock& clock, GuardDatabase* database, GuardDiagnostics& diagnostics)
    : clock_(clock), database_(database), diagnostics_(diagnostics)
{}

void TimeKeeper::load(const QString& account, Entry& entry)
{
    if (entry.loaded)
        return;
    // Without a database the entry counts as loaded, so flush only clears its dirty flag.
    if (database_ == nullptr) {
        entry.loaded = true;
        return;
    }
    try {
        if (const std::optional<timerules::GuardCounters> stored = database_->loadCounters(account)) {
            // Counted in memory while the database could not be read: the larger wins.
            if (stored->day == entry.day || entry.dayMs == 0) {
                // A stored day is merged when it matches the entry's or nothing was counted yet:
                // 30000 ms in memory and 45 s stored on the same day give 45000 ms.
                entry.dayMs = std::max(entry.dayMs, stored->daySeconds * 1000);
                entry.day = stored->day;
            }
            if (stored->weekStart == entry.weekStart || entry.weekMs == 0) {
                entry.weekMs = std::max(entry.weekMs, stored->weekSeconds * 1000);
                entry.weekStart = stored->weekStart;
            }
        }
        entry.loaded = true;
        diagnostics_.succeeded(kSource);
    } catch (const DatabaseError& error) {
        // loaded stays false, so flush calls load again and never writes memory counts over stored
        // ones it has not read.
        diagnostics_.reportOnce(kSource, QStringLiteral("cannot read the stored counters: %1")
                                             .arg(QString::fromLocal8Bit(error.what())));
    }
}

TimeKeeper::Entry& TimeKeeper::entry(const QString& account)
{
    const auto found = entries_.find(account);
    if (found != entries_.end())
        return *found;
    Entry& created = entries_[account];
    created.lastWall = clock_.now();
    created.lastMonotonicMs = clock_.monotonicMs();
    load(account, created);
    return created;
}

void TimeKeeper::rollOver(Entry& entry, const DateTime& now) const
{
    const DateTime today = now.datePart();
    // Day and week reset separately: on a Monday both start from zero, on other days only the day.
    if (entry.day != today) {
        entry.day = today;
        entry.dayMs = 0;
    }
    const DateTime week = timerules::weekStartOf(now);
    if (entry.weekStart != week) {
        entry.weekStart = week;
        entry.weekMs = 0;
    }
}

void TimeKeeper::count(const QSet<QString>& counting)
{
    const DateTime now = clock_.now();
    const std::int64_t monotonicNow = clock_.monotonicMs();
    for (const QString& account : counting)
        entry(account);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& counted = *it;
        if (counting.contains(it.key())) {
            // Taken from the previous marks and added after the rollover, so the time goes into
            // the new day's counter.
            const std::int64_t elapsed = timerules::countableElapsedMs(counted.lastWall, counted.lastMonotonicMs, now,
                                                                       monotonicNow, kBoundMs);
            rollOver(counted, now);
            counted.dayMs += elapsed;
            counted.weekMs += elapsed;
            counted.dirty = counted.dirty || elapsed > 0;
        }
        counted.lastWall = now;
        counted.lastMonotonicMs = monotonicNow;
    }
}

timerules::GuardCounters TimeKeeper::counters(const QString& account)
{
    Entry& found = entry(account);
    rollOver(found, clock_.now());
    return countersOf(found);
}

timerules::GuardCounters TimeKeeper::countersOf(const Entry& entry)
{
    // Milliseconds are cut to whole seconds: 5999 ms gives 5 s, while the remainder stays in
    // memory.
    return {entry.day, entry.dayMs / 1000, entry.weekStart, entry.weekMs / 1000};
}

QStringList TimeKeeper::flush()
{
    QStringList changed;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        Entry& flushed = *it;
        if (!flushed.dirty)
            continue;
        // Listed even when the write below fails; dirty then stays set, so the next flush tries it
        // again.
        changed.append(it.key());
        if (database_ == nullptr) {
            flushed.dirty = false;
            continue;
        }
        load(it.key(), flushed);
        // With the stored values still unread the write is skipped, keeping dirty for the next
        // flush.
        if (!flushed.loaded)
            continue;
        try {
            database_->saveCounters(it.key(), countersOf(flushed));
            flushed.dirty = false;
            diagnostics_.succeeded(kSource);
        } catch (const DatabaseError& error) {
            diagnostics_.reportOnce(kSource, QStringLiteral("cannot store the counters: %1")
                                                 .arg(QString::fromLocal8Bit(error.what())));
        }
    }
    return changed;
}

}  // namespace keldrin::guard

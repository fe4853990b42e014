#pragma once

#include "platform/DateTime.h"
#include "shared/timerules/GuardCounters.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace keldrin {
class Clock;
}

namespace keldrin::guard {

class GuardDatabase;
class GuardDiagnostics;

// Counts each account's work time per day and per week, as the enforcer's
// rules count it: a stretch adds what timerules::countableElapsedMs allows (at
// most kBoundMs per count, only the part after midnight on a new day); the day
// counter starts again on each new day, the week counter on each Monday.
//
// Counters live in memory and are stored in the guard's database by flush();
// an account's stored counters are read when it is first counted, so a
// restarted guard goes on from what it stored. A database that cannot be read
// or written is reported once; counting goes on in memory and the stored
// counters are read again (and the larger kept) before the next write.
class TimeKeeper {
public:
    static constexpr std::int64_t kBoundMs = 5000;

    // All references outlive this object; `database` may be null (memory only).
    TimeKeeper(const Clock& clock, GuardDatabase* database, GuardDiagnostics& diagnostics);

    // One count: every account in `counting` gets the time since its previous
    // count (or since it became known here); every other account known here
    // only has its mark moved to now, so time while it was not counting is
    // never added.
    void count(const QSet<QString>& counting);

    // The counters of `account` now (today's and this week's; zero when none).
    timerules::GuardCounters counters(const QString& account);

    // Stores the counters changed since the last flush and returns their accounts.
    QStringList flush();

private:
    struct Entry {
        DateTime day;
        std::int64_t dayMs = 0;
        DateTime weekStart;
        std::int64_t weekMs = 0;
        DateTime lastWall;
        std::int64_t lastMonotonicMs = 0;
        bool loaded = false;  // the stored counters were read into this entry
        bool dirty = false;
    };

    Entry& entry(const QString& account);
    void load(const QString& account, Entry& entry);
    void rollOver(Entry& entry, const DateTime& now) const;
    static timerules::GuardCounters countersOf(const Entry& entry);

    const Clock& clock_;
    GuardDatabase* database_;
    GuardDiagnostics& diagnostics_;
    QHash<QString, Entry> entries_;
};

}  // namespace keldrin::guard

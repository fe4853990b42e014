#include "enforcer/inetfilter/TrafficAccount.h"

#include "enforcer/inetfilter/InternetLogTable.h"
#include "platform/Clock.h"

namespace keldrin::enforcer {

namespace {
constexpr double kMebibyte = 1024.0 * 1024.0;
}

TrafficAccount::TrafficAccount(InternetLogTable& table, const Clock& clock) : table_(table), clock_(clock) {}

int TrafficAccount::monthOf(DateTime at)
{
    const QDate date = at.date();
    return date.year() * 12 + date.month();
}

void TrafficAccount::seed(DateTime now)
{
    seeded_ = false;
    const QDate today = now.date();
    const DateTime monthStart = DateTime::fromCivil(today.year(), today.month(), 1);
    const double megabytes = table_.trafficMB(monthStart, now);
    // The statement divides by 1024 twice; multiplying back by a power of two is exact.
    sum_ = megabytes * kMebibyte + static_cast<double>(unwritten_ ? unwritten_(monthStart, now) : 0);
    month_ = monthOf(now);
    last_ = now;
    seeded_ = true;
}

double TrafficAccount::MonthlyTrafficMB()
{
    const DateTime now = clock_.now();
    if (!seeded_ || monthOf(now) != month_ || now < last_)
        seed(now);
    return sum_ / 1024.0 / 1024.0;
}

void TrafficAccount::rowWritten(qint64 figure, DateTime at)
{
    if (!seeded_)
        return;
    if (monthOf(at) != month_ || at < last_) {
        seeded_ = false;
        return;
    }
    sum_ += static_cast<double>(figure);
    last_ = at;
}

}  // namespace keldrin::enforcer

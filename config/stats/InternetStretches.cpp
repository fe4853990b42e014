#include "config/stats/InternetStretches.h"

namespace keldrin::config {

QList<InternetStretch> internetStretches(const QList<DateTime>& newestFirst)
{
    QList<InternetStretch> stretches;
    if (newestFirst.isEmpty())
        return stretches;
    const auto close = [&stretches](const DateTime& newest, const DateTime& oldest) {
        stretches.append({oldest.date(), (newest.totalMilliseconds() - oldest.totalMilliseconds()) / 1000});
    };
    DateTime newest = newestFirst.first();
    DateTime previous = newest;
    for (qsizetype i = 1; i < newestFirst.size(); ++i) {
        const DateTime& current = newestFirst.at(i);
        if (previous.totalMilliseconds() - current.totalMilliseconds() >= kStretchGapSeconds * 1000) {
            close(newest, previous);
            newest = current;
        }
        previous = current;
    }
    close(newest, previous);
    return stretches;
}

}  // namespace keldrin::config

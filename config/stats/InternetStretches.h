#pragma once

#include "platform/DateTime.h"

#include <QDate>
#include <QList>

namespace keldrin::config {

// One stretch of internet use: the day of its oldest request and its length
// (newest minus oldest request, whole seconds).
struct InternetStretch {
    QDate day;
    qint64 seconds = 0;
    friend bool operator==(const InternetStretch&, const InternetStretch&) = default;
};

// Requests closer than this to the next one belong to the same stretch.
inline constexpr qint64 kStretchGapSeconds = 600;

// Cuts request times, given newest first, into stretches, newest first: a gap
// of 600 seconds or more between two neighbouring requests (whole days
// counted) ends a stretch. A stretch of one request has the length 0; two
// stretches on one day are two entries.
QList<InternetStretch> internetStretches(const QList<DateTime>& newestFirst);

}  // namespace keldrin::config

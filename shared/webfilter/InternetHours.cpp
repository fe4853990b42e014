/*
 * Decides whether a time of day lies strictly inside an internet-hours window, wrapping across
 * midnight when begin is not earlier than end.
 */
#include "shared/webfilter/InternetHours.h"

namespace keldrin {

bool InsideInternetHours(qint64 time, qint64 begin, qint64 end)
{
    if (begin < end)
        return begin < time && time < end;
    return time > begin || time < end;
}

}  // namespace keldrin

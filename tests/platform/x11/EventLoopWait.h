#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace keldrin::test {

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns
// whether it holds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

}  // namespace keldrin::test

#pragma once

#include "platform/os/WindowNotifications.h"

namespace keldrin::test {

// Window notifications that the test posts with post(); records start and stop.
class FakeWindowNotifications final : public WindowNotifications {
public:
    using WindowNotifications::WindowNotifications;

    void start(quintptr receiver) override
    {
        ++starts;
        this->receiver = receiver;
        watching = windowSource;
    }
    void stop() override
    {
        ++stops;
        watching = false;
    }
    bool hasWindowSource() const override { return watching; }
    QString windowSourceText() const override
    {
        return watching ? QStringLiteral("fake display") : QStringLiteral("no X display: DISPLAY is not set");
    }

    // Delivers one AppNotify at once (the real one comes from the event loop).
    void post(quintptr window, qintptr lParam) { emit appNotify(window, lParam); }

    bool windowSource = true;  // whether start() finds a display
    bool watching = false;
    quintptr receiver = 0;
    int starts = 0;
    int stops = 0;
};

}  // namespace keldrin::test

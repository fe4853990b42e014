#pragma once

#include "enforcer/core/Desktop.h"

#include <QString>

namespace keldrin::test {

// A desktop that records what the enforcer shows. The lock window stays "shown"
// until the test hides it, as the real one stays until its break is over.
class FakeDesktop final : public enforcer::Desktop {
public:
    void setStatusTitle(const QString& text) override { title = text; }
    void beep() override { ++beeps; }
    void showBreakWarning() override { ++warnings; }
    void showLockWindow(const enforcer::LockNotice& notice) override
    {
        if (lockShown)
            return;
        lockShown = true;
        lockNotice = notice;
        ++lockShowings;
    }
    void hideLockWindow() override { lockShown = false; }
    void setTimeLeftText(const QString& text) override { timeLeft = text; }
    quintptr mainWindowHandle() override { return kWindowHandle; }

    static constexpr quintptr kWindowHandle = 0x4a00042;
    QString title;
    int beeps = 0;
    int warnings = 0;
    bool lockShown = false;
    enforcer::LockNotice lockNotice;
    int lockShowings = 0;
    QString timeLeft;
};

}  // namespace keldrin::test

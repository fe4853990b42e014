#pragma once

#include "platform/os/DesktopProxy.h"

#include <optional>

namespace keldrin::test {

// A desktop proxy setting held in memory. Like the real one it writes only what
// differs (a test changes `current` as the account would and sees the next apply
// put it back) and keeps what was there before its first change for restore().
class FakeDesktopProxy final : public DesktopProxy {
public:
    static constexpr const char* kPlace = "fake desktop proxy";

    DesktopProxyResult apply(const DesktopProxyTarget& target) override
    {
        ++applyCount;
        DesktopProxyResult result;
        result.errors = errors;
        if (current != target) {
            if (!saved) {
                before = current;
                saved = true;
            }
            current = target;
            result.changed.append(QLatin1String(kPlace));
        }
        return result;
    }

    DesktopProxyResult restore() override
    {
        ++restoreCount;
        DesktopProxyResult result;
        if (!saved)
            return result;
        current = before;
        saved = false;
        result.changed.append(QLatin1String(kPlace));
        return result;
    }

    std::optional<DesktopProxyTarget> current;  // nothing written yet
    std::optional<DesktopProxyTarget> before;  // what the first change replaced
    bool saved = false;
    int restoreCount = 0;
    QStringList errors;  // reported by every apply
    int applyCount = 0;
};

}  // namespace keldrin::test

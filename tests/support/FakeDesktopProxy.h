#pragma once

#include "platform/os/DesktopProxy.h"

#include <optional>

namespace keldrin::test {

// A desktop proxy setting held in memory. Like the real one it writes only what
// differs: a test changes `current` as the account would and sees the next apply
// put it back.
class FakeDesktopProxy final : public DesktopProxy {
public:
    static constexpr const char* kPlace = "fake desktop proxy";

    DesktopProxyResult apply(const DesktopProxyTarget& target) override
    {
        ++applyCount;
        DesktopProxyResult result;
        result.errors = errors;
        if (current != target) {
            current = target;
            result.changed.append(QLatin1String(kPlace));
        }
        return result;
    }

    std::optional<DesktopProxyTarget> current;  // nothing written yet
    QStringList errors;  // reported by every apply
    int applyCount = 0;
};

}  // namespace keldrin::test

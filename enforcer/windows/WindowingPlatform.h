#pragma once

#include <QGuiApplication>

namespace keldrin::enforcer {

// Whether Qt runs on a real windowing system: the offscreen and minimal
// platforms show nothing and cannot raise a window.
inline bool hasWindowingPlatform()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace keldrin::enforcer

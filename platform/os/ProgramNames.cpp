#include "platform/os/ProgramNames.h"

#include <array>

namespace keldrin {

namespace {

// The tools of the desktops; a name longer than 15 characters is also listed
// cut to 15, as the kernel keeps it for a process whose path cannot be read.
constexpr std::array<const char*, 10> kConfigurationTools = {
    "msconfig.exe",    "gnome-session-properties", "gnome-session-p", "mate-session-properties",
    "mate-session-pr", "xfce4-session-settings",   "xfce4-session-s", "lxqt-config-session",
    "lxqt-config-ses", "lxsession-edit",
};

}  // namespace

QString fileNamePart(const QString& path)
{
    qsizetype last = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        last = std::max(last, path.lastIndexOf(separator));
    return path.mid(last + 1);
}

bool isSystemConfigurationTool(const QString& name)
{
    for (const char* tool : kConfigurationTools) {
        if (name == QLatin1String(tool))
            return true;
    }
    return false;
}

}  // namespace keldrin

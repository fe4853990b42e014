#include "platform/os/LinuxShell.h"

#include <QProcess>

namespace keldrin {

bool LinuxShell::open(const QString& target)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target});
}

}  // namespace keldrin

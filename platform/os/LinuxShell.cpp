#include "platform/os/LinuxShell.h"

#include <QProcess>

namespace keldrin {

bool LinuxShell::open(const QString& target)
{
    // By its fixed path: a program of that name that the account puts first on
    // its own PATH must not be what the enforcer runs.
    return QProcess::startDetached(QString::fromLatin1(kOpener), {target});
}

}  // namespace keldrin

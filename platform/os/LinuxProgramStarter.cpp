/*
 * Starts an executable file, given by absolute path, as a detached process running in its own
 * folder with standard input from the null device.
 */
#include "platform/os/LinuxProgramStarter.h"

#include <QFileInfo>
#include <QProcess>

namespace keldrin {

bool LinuxProgramStarter::startDetached(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        return false;
    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setWorkingDirectory(file.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace keldrin

#pragma once

#include "platform/os/ProgramStarter.h"

namespace keldrin {

// Starts a program with QProcess::startDetached (fork and exec of the given
// file, the child adopted by init so no zombie is left), its working folder the
// program's own folder. Only absolute paths are started.
class LinuxProgramStarter final : public ProgramStarter {
public:
    bool startDetached(const QString& path) override;
};

}  // namespace keldrin

#pragma once

#include <QString>

namespace keldrin {

// Starts programs of the program folder in the background. Main thread only.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program file at the absolute `path`, without arguments and
    // detached from this process (it outlives the enforcer and is never waited
    // for), and returns at once. The path is never looked up in PATH. False when
    // the program could not be started (no such file, not executable, not an
    // absolute path).
    virtual bool startDetached(const QString& path) = 0;
};

}  // namespace keldrin

#pragma once

#include "platform/os/ProgramStarter.h"

#include <QStringList>

namespace keldrin::test {

// Records the programs it is asked to start; starts nothing.
class FakeProgramStarter final : public ProgramStarter {
public:
    bool startDetached(const QString& path) override
    {
        started.append(path);
        return succeeds;
    }

    bool succeeds = true;
    QStringList started;
};

}  // namespace keldrin::test

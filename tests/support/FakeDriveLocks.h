#pragma once

#include "platform/os/DriveLocks.h"

#include <QList>

namespace keldrin::test {

// Drive locks that only record what was asked; never touches a device.
class FakeDriveLocks final : public DriveLocks {
public:
    int lockRemovableDrives() override
    {
        ++lockCalls;
        held = lockableVolumes;
        return held;
    }
    void releaseRemovableDrives() override
    {
        ++releaseCalls;
        held = 0;
    }
    int setCdLock(bool prevent) override
    {
        cdLocks.append(prevent);
        return cdDrives;
    }

    int lockableVolumes = 1;  // what the next lock holds
    int cdDrives = 1;
    int held = 0;
    int lockCalls = 0;
    int releaseCalls = 0;
    QList<bool> cdLocks;  // every setCdLock, in order
};

}  // namespace keldrin::test

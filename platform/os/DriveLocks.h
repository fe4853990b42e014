#pragma once

namespace keldrin {

// Locks on the machine's removable drives and CD drives. Main thread only;
// every call is short (device opens, no waiting for media).
class DriveLocks {
public:
    virtual ~DriveLocks() = default;

    // Holds every volume of every removable drive that is not held yet, so it
    // cannot be mounted while held. A volume that cannot be held now (mounted,
    // busy, no access) is left for the next call; a held volume whose drive is
    // gone is let go. Returns the number of volumes held after the call.
    virtual int lockRemovableDrives() = 0;
    // Lets go of every held volume: they can be mounted again.
    virtual void releaseRemovableDrives() = 0;
    // Sets the door lock of every CD drive: removal prevented (true) or allowed.
    // Returns the number of drives that took the setting.
    virtual int setCdLock(bool prevent) = 0;
};

}  // namespace keldrin

#pragma once

namespace keldrin {

// The user's graphical session and the machine's power state. Nothing here waits
// for the system: every request returns at once, and true means the request was
// handed to the system or is queued until the implementation knows which session
// it acts on (not that it has taken effect). False means it cannot be sent now.
class Session {
public:
    virtual ~Session() = default;
    virtual bool logOff() = 0;
    virtual bool reboot() = 0;
    virtual bool powerOff() = 0;
    virtual bool suspend() = 0;
    virtual bool lock() = 0;
    // Whether the user's desktop can take input now: the session is the active
    // one and not locked. True when the system cannot tell. Answers from what
    // the implementation already knows; never waits.
    virtual bool canTakeInput() const = 0;
};

}  // namespace keldrin

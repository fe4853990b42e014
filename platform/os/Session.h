#pragma once

namespace keldrin {

// The user's graphical session and the machine's power state. Every request
// returns at once; true means the request was handed to the system (not that it
// has taken effect).
class Session {
public:
    virtual ~Session() = default;
    virtual bool logOff() = 0;
    virtual bool reboot() = 0;
    virtual bool powerOff() = 0;
    virtual bool suspend() = 0;
    virtual bool lock() = 0;
    // Whether the user's desktop can take input now: the session is the active
    // one and not locked. True when the system cannot tell.
    virtual bool canTakeInput() const = 0;
};

}  // namespace keldrin

#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace keldrin {

// The requests the session service carries out.
enum class SessionRequest {
    LogOff,
    Reboot,
    PowerOff,
    Suspend,
    Lock,
};

// The user's graphical session and the machine's power state. Nothing here waits
// for the system: every request returns at once, and true means the request was
// handed to the system or is queued until the implementation knows which session
// it acts on (not that it has taken effect). False means it cannot be sent now.
class Session {
public:
    // A request that returned true was refused by the system, or not answered
    // in time: which, and why.
    using RequestFailed = std::function<void(SessionRequest request, const QString& error)>;

    virtual ~Session() = default;
    virtual bool logOff() = 0;
    virtual bool reboot() = 0;
    virtual bool powerOff() = 0;
    virtual bool suspend() = 0;
    virtual bool lock() = 0;
    // Whether the session is the one in front on its seat (it takes the
    // keyboard and screen now); nothing when the system cannot tell. Only the
    // system can change it: the session's own hints, which its account can
    // set (a locked hint), play no part. Answers from what the implementation
    // already knows; never waits.
    virtual std::optional<bool> isInFront() const = 0;
    // Who is told about failed requests (called later, on the thread that made
    // the requests); replaces the previous handler.
    virtual void setRequestFailedHandler(RequestFailed handler) = 0;
};

}  // namespace keldrin

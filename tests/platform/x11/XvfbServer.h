#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace keldrin::test {

// An Xvfb of the test's own: started from /usr/bin (never through PATH) on a
// display number that Xvfb chooses itself (-displayfd), so parallel tests and
// a developer's own display never meet. No TCP, no access control (local
// clients only). Ended with the object.
class XvfbServer {
public:
    static constexpr const char* kPath = "/usr/bin/Xvfb";
    static bool installed();

    // Starts the server with one screen of `screen` (WxHxDEPTH) and
    // `extraArguments`, and waits until it takes connections, at most 10 s;
    // running() tells whether it did.
    explicit XvfbServer(const std::string& screen = "800x600x24", const std::vector<std::string>& extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    // Ends the server now (for tests of a lost display).
    void stop();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace keldrin::test

#pragma once

#include "platform/x11/XcbConnection.h"

#include <vector>

namespace keldrin::test {

// Plays an EWMH window manager on a display, as far as the window code looks:
// it holds the root's substructure redirection, has the check window
// (_NET_SUPPORTING_WM_CHECK on the root and on itself) and the client list,
// which the test sets. It manages nothing: windows that ask to be mapped or
// configured are mapped and configured as asked, whenever the test lets it
// serve (each of its calls does).
class TestWindowManager {
public:
    // `x` (the test's own connection) outlives the manager.
    explicit TestWindowManager(const x11::XcbConnection& x);
    ~TestWindowManager();

    void setClientList(const std::vector<uint32_t>& windows);
    // Grants the map and configure requests that have arrived.
    void serve();
    // The manager ends: it lets go of the redirection and its check window is
    // destroyed (the root keeps the stale property, as when a real manager dies).
    void end();
    uint32_t checkWindow() const { return check_; }

private:
    const x11::XcbConnection& x_;
    uint32_t check_ = 0;
};

}  // namespace keldrin::test

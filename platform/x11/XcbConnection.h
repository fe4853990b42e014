#pragma once

#include <xcb/xcb.h>

#include <array>
#include <memory>
#include <string>

namespace keldrin::x11 {

// The atoms the window code uses, interned once per connection.
enum class Atom {
    NetClientList,
    NetSupportingWmCheck,
    NetWmPid,
    NetWmWindowType,
    NetWmWindowTypeDesktop,
    NetWmWindowTypeDock,
    WmProtocols,
    WmDeleteWindow,
    Count
};

// One connection to an X display, with its default screen and the interned
// atoms. Plain XCB, no Qt: the hook library and the enforcer's platform layer
// both use it. Not thread-safe; one thread uses a connection.
//
// Errors of requests whose replies are read come back with the reply and are
// handled there. Errors of requests without replies, and events nobody selected
// for, collect in XCB's event queue: a user that reads no events calls
// discardEvents() after its requests so the queue stays empty.
class XcbConnection {
public:
    // Connects to `displayName` ("" or nullptr: the DISPLAY environment
    // variable, as every X client does). Returns nullptr on failure and puts the
    // reason into `error` ("no X display: DISPLAY is not set", "cannot connect
    // to X display :5").
    static std::unique_ptr<XcbConnection> open(const char* displayName, std::string& error);

    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    const xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    xcb_atom_t atom(Atom which) const { return atoms_[static_cast<size_t>(which)]; }
    // The name of the display as connected to (":1").
    const std::string& displayName() const { return displayName_; }
    // The socket; readable when the server sent something.
    int fileDescriptor() const { return xcb_get_file_descriptor(connection_); }
    // True once the connection failed (server gone, protocol error); it never
    // recovers and every request on it fails.
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }

    // Reads and drops everything queued or waiting on the socket.
    void discardEvents() const;
    // Sends the requests written so far.
    void flush() const { xcb_flush(connection_); }

private:
    XcbConnection(xcb_connection_t* connection, const xcb_screen_t* screen, std::string displayName);
    void internAtoms();

    xcb_connection_t* connection_;
    const xcb_screen_t* screen_;
    std::string displayName_;
    std::array<xcb_atom_t, static_cast<size_t>(Atom::Count)> atoms_{};
};

// Owns a reply or an event that XCB allocated with malloc.
struct FreeDeleter {
    void operator()(void* pointer) const;
};
template <typename T>
using XcbPointer = std::unique_ptr<T, FreeDeleter>;

}  // namespace keldrin::x11

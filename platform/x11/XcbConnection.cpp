#include "platform/x11/XcbConnection.h"

#include <cstdlib>
#include <cstring>

namespace keldrin::x11 {

namespace {

constexpr std::array<const char*, static_cast<size_t>(Atom::Count)> kAtomNames = {
    "_NET_CLIENT_LIST",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
};

const xcb_screen_t* screenNumber(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == number)
            return it.data;
    }
    return nullptr;
}

}  // namespace

void FreeDeleter::operator()(void* pointer) const
{
    std::free(pointer);
}

std::unique_ptr<XcbConnection> XcbConnection::open(const char* displayName, std::string& error)
{
    std::string name = displayName ? displayName : "";
    if (name.empty()) {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (!fromEnvironment || !*fromEnvironment) {
            error = "no X display: DISPLAY is not set";
            return nullptr;
        }
        name = fromEnvironment;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "cannot connect to X display " + name;
        return nullptr;
    }
    const xcb_screen_t* found = screenNumber(connection, screen);
    if (!found) {
        xcb_disconnect(connection);
        error = "X display " + name + " has no screen " + std::to_string(screen);
        return nullptr;
    }
    std::unique_ptr<XcbConnection> result(new XcbConnection(connection, found, name));
    result->internAtoms();
    return result;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, const xcb_screen_t* screen, std::string displayName)
    : connection_(connection), screen_(screen), displayName_(std::move(displayName))
{}

XcbConnection::~XcbConnection()
{
    xcb_disconnect(connection_);
}

void XcbConnection::internAtoms()
{
    std::array<xcb_intern_atom_cookie_t, kAtomNames.size()> cookies{};
    for (size_t i = 0; i < kAtomNames.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (size_t i = 0; i < kAtomNames.size(); ++i) {
        XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        atoms_[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

void XcbConnection::discardEvents() const
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event);
}

}  // namespace keldrin::x11

#pragma once

#include "platform/x11/XcbConnection.h"

#include <cstdint>
#include <vector>

// The top-level windows of an X display: the windows a user sees as programs'
// windows. Where an EWMH window manager runs, they are the clients it manages
// (the root window's _NET_CLIENT_LIST); where none runs, the mapped children of
// the root window that ask to be managed (override-redirect windows, which are
// menus, tooltips and pop-ups, are not top-level windows).
//
// Every function answers from the server at the time of the call; a window
// that is gone, or a property that is missing or of another type, reads as
// empty (no error escapes).
namespace keldrin::x11 {

// The items of a property in format 32 (windows, atoms, cardinals) whose type
// is `type`.
std::vector<uint32_t> readList32(const XcbConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);

// The same property of many windows, read in one round trip; result[i] belongs
// to windows[i].
std::vector<std::vector<uint32_t>> readList32(const XcbConnection& x, const std::vector<xcb_window_t>& windows,
                                              xcb_atom_t property, xcb_atom_t type);

// Whether a window manager that keeps a client list runs: some client holds
// the root's substructure redirection, as only a window manager does (one
// client at a time; the server tells it without side effects), and the root
// has a _NET_CLIENT_LIST. The manager's check (_NET_SUPPORTING_WM_CHECK)
// decides nothing: any program can set or clear it.
bool clientListManagerRuns(const XcbConnection& x);

// The window the root's _NET_SUPPORTING_WM_CHECK names (a claim: it may be
// gone, or any program's); XCB_WINDOW_NONE when there is none.
xcb_window_t claimedManagerCheckWindow(const XcbConnection& x);

// The root's _NET_CLIENT_LIST, in the manager's order (order of mapping).
std::vector<xcb_window_t> clientList(const XcbConnection& x);

// All children of the root window, bottom to top.
std::vector<xcb_window_t> rootChildren(const XcbConnection& x);

// The children of the root window that are mapped and not override-redirect.
std::vector<xcb_window_t> mappedRootChildren(const XcbConnection& x);

// The children of the root window that are mapped and override-redirect:
// windows shown where no window manager handles them.
std::vector<xcb_window_t> mappedOverrideRedirectChildren(const XcbConnection& x);

// The top-level windows (see above): clientList() while clientListManagerRuns(),
// else mappedRootChildren().
std::vector<xcb_window_t> topLevelWindows(const XcbConnection& x);

}  // namespace keldrin::x11

#pragma once

#include "platform/x11/XcbConnection.h"

#include <vector>

namespace keldrin::x11 {

// One window that became a top-level window (appeared) or stopped being one
// (went away), in the sense of TopLevelWindows.h; or an override-redirect
// child of the root that was mapped (shown over the others, where no window
// manager places it: menus, tooltips, but also any window a program wants to
// keep out of the manager's hands). Override-redirect windows are not
// top-level windows: they are reported each time they are shown, never as
// going away.
struct TopLevelChange {
    enum class Kind {
        Appeared,
        WentAway,
        OverrideRedirectShown
    };
    xcb_window_t window;
    Kind kind;
};

// Follows the top-level windows of a display from its events and tells what
// changed. While a window manager with a client list runs
// (clientListManagerRuns), it compares the root's _NET_CLIENT_LIST before and
// after each change of the property; otherwise it follows the mapping,
// unmapping, reparenting and destruction of the root's children. In both cases
// it reports every override-redirect child of the root that is mapped. It
// notices a window manager that starts, ends or is replaced (changes of the
// root's _NET_CLIENT_LIST and _NET_SUPPORTING_WM_CHECK, the destruction of the
// check window, clients given back to the root) and then compares the new
// source's windows with the ones it knew.
//
// The watcher must be the only reader of the connection's events; the
// connection outlives the watcher and is closed with it (the events selected
// on the root stay selected until then).
class TopLevelWatcher {
public:
    // Selects the events it needs and takes the present top-level windows as
    // known: they are not reported as appearing (but are reported when they go
    // away).
    explicit TopLevelWatcher(const XcbConnection& x);
    TopLevelWatcher(const TopLevelWatcher&) = delete;
    TopLevelWatcher& operator=(const TopLevelWatcher&) = delete;

    // Handles every event that has arrived and appends one change per window,
    // in the order the server reported them (within one change of the client
    // list: the windows that went away first, then the new ones in the list's
    // order). Returns with XCB's queue empty and the socket read, so a poll on
    // the connection's descriptor wakes only for new events. Does nothing once
    // the connection is broken.
    void processPendingEvents(std::vector<TopLevelChange>& changes);

    // Whether the windows come from a window manager's client list.
    bool followsClientList() const { return followsClientList_; }
    // The top-level windows known now, sorted by id.
    const std::vector<xcb_window_t>& known() const { return known_; }

private:
    void handle(const xcb_generic_event_t* event, std::vector<TopLevelChange>& changes);
    void chooseSource(std::vector<TopLevelChange>& changes, bool initial);
    void selectRootEvents();
    void compareWith(const std::vector<xcb_window_t>& current, std::vector<TopLevelChange>& changes);
    void add(xcb_window_t window, std::vector<TopLevelChange>& changes);
    void remove(xcb_window_t window, std::vector<TopLevelChange>& changes);
    bool isKnown(xcb_window_t window) const;

    const XcbConnection& x_;
    bool followsClientList_ = false;
    xcb_window_t managerCheck_ = XCB_WINDOW_NONE;  // the check window the root names, watched for its end
    std::vector<xcb_window_t> known_;
    bool sourceMayHaveChanged_ = false;
};

}  // namespace keldrin::x11

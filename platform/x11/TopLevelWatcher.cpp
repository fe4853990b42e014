#include "platform/x11/TopLevelWatcher.h"

#include "platform/x11/TopLevelWindows.h"

#include <algorithm>
#include <cstdlib>

namespace keldrin::x11 {

TopLevelWatcher::TopLevelWatcher(const XcbConnection& x) : x_(x)
{
    std::vector<TopLevelChange> ignored;
    chooseSource(ignored, true);
    x_.flush();
}

void TopLevelWatcher::processPendingEvents(std::vector<TopLevelChange>& changes)
{
    while (!x_.broken()) {
        xcb_generic_event_t* event = xcb_poll_for_event(x_.get());
        if (event) {
            handle(event, changes);
            std::free(event);
            continue;
        }
        if (!sourceMayHaveChanged_)
            break;
        sourceMayHaveChanged_ = false;
        chooseSource(changes, false);
        // The round trips above may have queued new events: go on reading.
    }
}

void TopLevelWatcher::handle(const xcb_generic_event_t* event, std::vector<TopLevelChange>& changes)
{
    const xcb_window_t root = x_.root();
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        // A manager that starts writes its client list (and its check); one
        // that manages a window, or a program that claims, writes them too.
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root
            && (e->atom == x_.atom(Atom::NetSupportingWmCheck) || e->atom == x_.atom(Atom::NetClientList)))
            sourceMayHaveChanged_ = true;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (e->window == managerCheck_)
            sourceMayHaveChanged_ = true;
        if (!followsClientList() && e->event == root)
            remove(e->window, changes);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
        if (!followsClientList() && e->event == root)
            remove(e->window, changes);
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        if (e->event != root)
            break;
        if (e->override_redirect)
            changes.push_back({e->window, TopLevelChange::Kind::OverrideRedirectShown});
        else if (!followsClientList())
            add(e->window, changes);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (e->event != root)
            break;
        if (followsClientList()) {
            // A manager that ends gives its clients back to the root.
            if (e->parent == root)
                sourceMayHaveChanged_ = true;
        } else if (e->parent != root) {
            remove(e->window, changes);
        } else if (!e->override_redirect) {
            XcbPointer<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(x_.get(), xcb_get_window_attributes(x_.get(), e->window), nullptr));
            if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED)
                add(e->window, changes);
        }
        break;
    }
    default:  // errors of requests on windows that are gone, configure and other events
        break;
    }
}

void TopLevelWatcher::chooseSource(std::vector<TopLevelChange>& changes, bool initial)
{
    if (initial)
        selectRootEvents();
    // The window the root names as the manager's check: its destruction is a
    // sign that a manager ended (it decides nothing else).
    const xcb_window_t check = claimedManagerCheckWindow(x_);
    if (check != managerCheck_ && check != XCB_WINDOW_NONE) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_.get(), check, XCB_CW_EVENT_MASK, &mask);
    }
    managerCheck_ = check;
    const bool manager = clientListManagerRuns(x_);
    if (!initial && manager == followsClientList_ && !manager)
        return;  // still the root's children, followed by their events
    followsClientList_ = manager;
    const std::vector<xcb_window_t> current = followsClientList_ ? clientList(x_) : mappedRootChildren(x_);
    if (initial) {
        known_ = current;
        std::sort(known_.begin(), known_.end());
        known_.erase(std::unique(known_.begin(), known_.end()), known_.end());
    } else {
        compareWith(current, changes);
    }
}

void TopLevelWatcher::selectRootEvents()
{
    // Selected before the windows are read, so no change between the two is
    // missed. The children's events are needed with a window manager too: the
    // override-redirect windows it does not list.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_.get(), x_.root(), XCB_CW_EVENT_MASK, &mask);
}

void TopLevelWatcher::compareWith(const std::vector<xcb_window_t>& current, std::vector<TopLevelChange>& changes)
{
    std::vector<xcb_window_t> sorted = current;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (xcb_window_t window : known_) {
        if (!std::binary_search(sorted.begin(), sorted.end(), window))
            changes.push_back({window, TopLevelChange::Kind::WentAway});
    }
    for (xcb_window_t window : current) {
        // A window listed twice is reported once.
        if (!isKnown(window)) {
            changes.push_back({window, TopLevelChange::Kind::Appeared});
            known_.insert(std::lower_bound(known_.begin(), known_.end(), window), window);
        }
    }
    known_ = std::move(sorted);
}

void TopLevelWatcher::add(xcb_window_t window, std::vector<TopLevelChange>& changes)
{
    const auto at = std::lower_bound(known_.begin(), known_.end(), window);
    if (at != known_.end() && *at == window)
        return;
    known_.insert(at, window);
    changes.push_back({window, TopLevelChange::Kind::Appeared});
}

void TopLevelWatcher::remove(xcb_window_t window, std::vector<TopLevelChange>& changes)
{
    const auto at = std::lower_bound(known_.begin(), known_.end(), window);
    if (at == known_.end() || *at != window)
        return;
    known_.erase(at);
    changes.push_back({window, TopLevelChange::Kind::WentAway});
}

bool TopLevelWatcher::isKnown(xcb_window_t window) const
{
    return std::binary_search(known_.begin(), known_.end(), window);
}

}  // namespace keldrin::x11

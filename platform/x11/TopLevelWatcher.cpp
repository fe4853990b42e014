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
        if (managerMayHaveChanged_) {
            managerMayHaveChanged_ = clientListChanged_ = false;
            chooseSource(changes, false);
        } else if (clientListChanged_) {
            clientListChanged_ = false;
            if (followsClientList())
                compareWith(clientList(x_), changes);
        } else {
            break;
        }
        // The round trips above may have queued new events: go on reading.
    }
}

void TopLevelWatcher::handle(const xcb_generic_event_t* event, std::vector<TopLevelChange>& changes)
{
    const xcb_window_t root = x_.root();
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window != root)
            break;
        if (e->atom == x_.atom(Atom::NetSupportingWmCheck))
            managerMayHaveChanged_ = true;
        else if (e->atom == x_.atom(Atom::NetClientList))
            clientListChanged_ = true;
        // A manager may set its check before it takes the redirection: its
        // first client list says it manages now.
        if (e->atom == x_.atom(Atom::NetClientList) && !followsClientList())
            managerMayHaveChanged_ = true;
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (e->window == managerCheck_)
            managerMayHaveChanged_ = true;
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
        if (followsClientList() || e->event != root)
            break;
        if (e->parent != root) {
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
    const xcb_window_t manager = windowManagerCheckWindow(x_);
    if (!initial && manager == managerCheck_)
        return;
    managerCheck_ = manager;
    if (initial)
        selectRootEvents();
    if (manager != XCB_WINDOW_NONE) {
        // Its destruction says that the manager ended.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_.get(), manager, XCB_CW_EVENT_MASK, &mask);
    }
    const std::vector<xcb_window_t> current = followsClientList() ? clientList(x_) : mappedRootChildren(x_);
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

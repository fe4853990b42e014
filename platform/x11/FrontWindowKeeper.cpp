#include "platform/x11/FrontWindowKeeper.h"

#include "platform/x11/TopLevelWindows.h"

namespace keldrin::x11 {

namespace {
constexpr int kRounds = 4;
}

std::unique_ptr<FrontWindowKeeper> FrontWindowKeeper::open(const char* displayName, std::string& error)
{
    std::unique_ptr<XcbConnection> connection = XcbConnection::open(displayName, error);
    if (!connection)
        return nullptr;
    return std::unique_ptr<FrontWindowKeeper>(new FrontWindowKeeper(std::move(connection)));
}

FrontWindowKeeper::FrontWindowKeeper(std::unique_ptr<XcbConnection> connection) : connection_(std::move(connection))
{
    // Every change of the root's children: windows that are mapped, moved,
    // raised or restacked (any of them may now be above the kept window).
    selectEvents(connection_->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    connection_->discardEvents();
}

bool FrontWindowKeeper::selectEvents(xcb_window_t window, uint32_t mask) const
{
    // Event masks are per client: this selection leaves the owner's own alone.
    XcbPointer<xcb_generic_error_t> error{
        xcb_request_check(connection_->get(),
                          xcb_change_window_attributes_checked(connection_->get(), window, XCB_CW_EVENT_MASK, &mask))};
    return !error;
}

bool FrontWindowKeeper::isMapped() const
{
    XcbPointer<xcb_get_window_attributes_reply_t> reply{xcb_get_window_attributes_reply(
        connection_->get(), xcb_get_window_attributes(connection_->get(), window_), nullptr)};
    return !reply || reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

xcb_window_t FrontWindowKeeper::topLevelOf(xcb_window_t window) const
{
    // Up the parents until the root's child: a reparenting window manager
    // puts a frame (its own window) between the root and the kept window.
    for (int depth = 0; depth < 16; ++depth) {
        XcbPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_->get(), xcb_query_tree(connection_->get(), window), nullptr));
        if (!tree)
            return XCB_WINDOW_NONE;
        if (tree->parent == connection_->root() || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

xcb_window_t FrontWindowKeeper::windowAbove() const
{
    // The root's children are listed bottom to top.
    const std::vector<xcb_window_t> children = rootChildren(*connection_);
    return children.empty() || children.back() == topLevel_ ? xcb_window_t{XCB_WINDOW_NONE} : children.back();
}

bool FrontWindowKeeper::fightsForTheTop(xcb_window_t above)
{
    XcbPointer<xcb_get_window_attributes_reply_t> attributes{xcb_get_window_attributes_reply(
        connection_->get(), xcb_get_window_attributes(connection_->get(), above), nullptr)};
    // Managed windows are stacked by their window manager, below this one;
    // a window of the kept window's own client (its toolkit's) is never fought.
    const uint32_t clientMask = ~xcb_get_setup(connection_->get())->resource_id_mask;
    if (!attributes || !attributes->override_redirect || (above & clientMask) == (window_ & clientMask))
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (above != fighter_ || now - fightStart_ > std::chrono::seconds(1)) {
        fighter_ = above;
        fightStart_ = now;
        fights_ = 0;
    }
    return ++fights_ >= kFightLimit;
}

void FrontWindowKeeper::raise(Repairs& repairs)
{
    if (topLevel_ == XCB_WINDOW_NONE)
        return;
    const xcb_window_t above = windowAbove();
    if (above == XCB_WINDOW_NONE)
        return;
    if (fightsForTheTop(above)) {
        xcb_kill_client(connection_->get(), above);
        fighter_ = XCB_WINDOW_NONE;
        ++repairs.clientsEnded;
    }
    const uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_->get(), topLevel_, XCB_CONFIG_WINDOW_STACK_MODE, &stackAbove);
    ++repairs.raised;
}

void FrontWindowKeeper::keep(xcb_window_t window)
{
    if (window_ != XCB_WINDOW_NONE && window_ != window && watching_)
        selectEvents(window_, XCB_EVENT_MASK_NO_EVENT);
    window_ = window;
    watching_ = false;
    watch();
}

void FrontWindowKeeper::watch()
{
    // The owner's connection may not have sent the window's creation yet: then
    // the selection fails and is tried again at the next handleEvents().
    watching_ = selectEvents(window_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    if (!watching_)
        return;
    topLevel_ = topLevelOf(window_);
    // An unmap or a cover before the selections took effect sent no event: look once.
    if (!isMapped())
        xcb_map_window(connection_->get(), window_);
    Repairs ignored;
    raise(ignored);
    connection_->flush();
}

void FrontWindowKeeper::release()
{
    if (window_ == XCB_WINDOW_NONE)
        return;
    if (watching_)
        selectEvents(window_, XCB_EVENT_MASK_NO_EVENT);
    window_ = topLevel_ = fighter_ = XCB_WINDOW_NONE;
    watching_ = false;
    connection_->discardEvents();
}

FrontWindowKeeper::Repairs FrontWindowKeeper::handleEvents()
{
    Repairs repairs;
    if (window_ != XCB_WINDOW_NONE && !watching_)
        watch();
    // A client that raises its window in a loop keeps the events coming: a few
    // rounds per call, so the owner's event loop goes on (it calls again).
    for (int round = 0; round < kRounds; ++round) {
        bool unmapped = false;
        bool restacked = false;
        bool reparented = false;
        while (XcbPointer<xcb_generic_event_t> event{xcb_poll_for_event(connection_->get())}) {
            if (window_ == XCB_WINDOW_NONE)
                continue;
            switch (event->response_type & ~0x80) {
            case XCB_UNMAP_NOTIFY:
                // Reported twice when the window is the root's child (root and
                // window selections): one map answers both.
                if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get())->window == window_)
                    unmapped = true;
                break;
            case XCB_REPARENT_NOTIFY:
                if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event.get())->window == window_)
                    reparented = true;
                break;
            case XCB_MAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_CIRCULATE_NOTIFY:
                restacked = true;
                break;
            default:  // creation, destruction, gravity: nothing comes above by them
                break;
            }
        }
        if (!unmapped && !restacked && !reparented)
            return repairs;
        if (reparented)
            topLevel_ = topLevelOf(window_);
        if (unmapped && !isMapped()) {
            xcb_map_window(connection_->get(), window_);
            ++repairs.mapped;
        }
        raise(repairs);
        connection_->flush();
        // The round trips above may have queued new events: read on.
    }
    return repairs;
}

}  // namespace keldrin::x11

#include "platform/x11/TopLevelWindows.h"

#include <limits>

namespace keldrin::x11 {

namespace {

// Long enough for any list a window manager keeps.
constexpr uint32_t kWholeProperty = std::numeric_limits<uint32_t>::max() / 4;

std::vector<uint32_t> itemsOf(const xcb_get_property_reply_t* reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return std::vector<uint32_t>(items, items + count);
}

}  // namespace

std::vector<uint32_t> readList32(const XcbConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(x.get(), 0, window, property, type, 0, kWholeProperty);
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(x.get(), cookie, nullptr));
    return itemsOf(reply.get(), type);
}

std::vector<std::vector<uint32_t>> readList32(const XcbConnection& x, const std::vector<xcb_window_t>& windows,
                                              xcb_atom_t property, xcb_atom_t type)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.push_back(xcb_get_property(x.get(), 0, window, property, type, 0, kWholeProperty));
    std::vector<std::vector<uint32_t>> result;
    result.reserve(windows.size());
    for (const xcb_get_property_cookie_t& cookie : cookies) {
        XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(x.get(), cookie, nullptr));
        result.push_back(itemsOf(reply.get(), type));
    }
    return result;
}

bool clientListManagerRuns(const XcbConnection& x)
{
    const xcb_get_window_attributes_cookie_t rootAttributes = xcb_get_window_attributes(x.get(), x.root());
    const xcb_get_property_cookie_t list =
        xcb_get_property(x.get(), 0, x.root(), x.atom(Atom::NetClientList), XCB_ATOM_WINDOW, 0, 0);
    XcbPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x.get(), rootAttributes, nullptr));
    XcbPointer<xcb_get_property_reply_t> listed(xcb_get_property_reply(x.get(), list, nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) && listed
        && listed->type == XCB_ATOM_WINDOW;
}

xcb_window_t claimedManagerCheckWindow(const XcbConnection& x)
{
    const std::vector<uint32_t> fromRoot = readList32(x, x.root(), x.atom(Atom::NetSupportingWmCheck), XCB_ATOM_WINDOW);
    return fromRoot.empty() ? xcb_window_t{XCB_WINDOW_NONE} : fromRoot.front();
}

std::vector<xcb_window_t> clientList(const XcbConnection& x)
{
    return readList32(x, x.root(), x.atom(Atom::NetClientList), XCB_ATOM_WINDOW);
}

std::vector<xcb_window_t> rootChildren(const XcbConnection& x)
{
    XcbPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

namespace {

// The mapped children of the root whose override-redirect flag is `overrideRedirect`.
std::vector<xcb_window_t> mappedChildren(const XcbConnection& x, bool overrideRedirect)
{
    const std::vector<xcb_window_t> children = rootChildren(x);
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(children.size());
    for (xcb_window_t child : children)
        cookies.push_back(xcb_get_window_attributes(x.get(), child));
    std::vector<xcb_window_t> mapped;
    for (size_t i = 0; i < children.size(); ++i) {
        XcbPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), cookies[i], nullptr));
        if (attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED
            && (attributes->override_redirect != 0) == overrideRedirect)
            mapped.push_back(children[i]);
    }
    return mapped;
}

}  // namespace

std::vector<xcb_window_t> mappedRootChildren(const XcbConnection& x)
{
    return mappedChildren(x, false);
}

std::vector<xcb_window_t> mappedOverrideRedirectChildren(const XcbConnection& x)
{
    return mappedChildren(x, true);
}

std::vector<xcb_window_t> topLevelWindows(const XcbConnection& x)
{
    return clientListManagerRuns(x) ? clientList(x) : mappedRootChildren(x);
}

}  // namespace keldrin::x11

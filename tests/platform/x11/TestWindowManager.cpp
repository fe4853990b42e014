/*
 * Acts as a minimal window manager over the test's connection: it takes substructure redirection
 * on the root, publishes a check window, and grants map and configure requests exactly as asked
 * whenever serve runs. The constructor, setClientList, serve and end each finish with a sync round
 * trip, so the server has applied their requests before the test goes on. end undoes the
 * redirection and destroys the check window; the destructor calls it too, and it acts only once
 * because it resets check_ to 0.
 */
#include "tests/platform/x11/TestWindowManager.h"

#include <cstdlib>

namespace keldrin::test {

namespace {

// A GetInputFocus round trip: once its reply arrives, the server has processed every earlier
// request of this connection.
void sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

TestWindowManager::TestWindowManager(const x11::XcbConnection& x) : x_(x)
{
    xcb_connection_t* c = x_.get();
    // Taken before the check is set, as a manager does.
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // From here on, map and configure requests for the root's children are sent to this connection
    // as events instead of taking effect.
    xcb_change_window_attributes(c, x_.root(), XCB_CW_EVENT_MASK, &redirect);
    check_ = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    // A 1x1 input-only window at -1,-1; override-redirect keeps its own creation from turning into
    // a request for this manager.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, x_.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    const xcb_atom_t check = x_.atom(x11::Atom::NetSupportingWmCheck);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, check, XCB_ATOM_WINDOW, 32, 1, &check_);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_.root(), check, XCB_ATOM_WINDOW, 32, 1, &check_);
    // Starts with an empty _NET_CLIENT_LIST, so the property exists as soon as the check window
    // does.
    setClientList({});
}

TestWindowManager::~TestWindowManager()
{
    end();
}

void TestWindowManager::setClientList(const std::vector<uint32_t>& windows)
{
    // Requests that arrived earlier are granted first, so windows are mapped before the list names
    // them.
    serve();
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, x_.root(), x_.atom(x11::Atom::NetClientList), XCB_ATOM_WINDOW,
                        32, static_cast<uint32_t>(windows.size()), windows.data());
    sync(x_.get());
}

void TestWindowManager::serve()
{
    xcb_connection_t* c = x_.get();
    // The first round trip ensures that events the server has already generated are queued before
    // polling.
    sync(c);
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        // The top bit marks events sent with SendEvent; masking it treats them like the server's
        // own.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST:
            xcb_map_window(c, reinterpret_cast<const xcb_map_request_event_t*>(event)->window);
            break;
        case XCB_CONFIGURE_REQUEST: {
            const auto* e = reinterpret_cast<const xcb_configure_request_event_t*>(event);
            // Indexed by mask bit: x is bit 0, y 1, width 2, height 3, border width 4, sibling 5
            // and stack mode 6, the order of the XCB_CONFIG_WINDOW_* flags.
            const uint32_t values[] = {static_cast<uint32_t>(e->x),
                                       static_cast<uint32_t>(e->y),
                                       e->width,
                                       e->height,
                                       e->border_width,
                                       e->sibling,
                                       e->stack_mode};
            // The values of the request's mask, in the mask's bit order.
            uint32_t packed[7];
            int count = 0;
            // Example: mask 0x44 (width, bit 2, and stack mode, bit 6) packs {width, stack_mode}
            // into the first two slots.
            for (int bit = 0; bit < 7; ++bit) {
                if (e->value_mask & (1u << bit))
                    packed[count++] = values[bit];
            }
            xcb_configure_window(c, e->window, e->value_mask, packed);
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    // The second round trip has the granted maps and configures take effect before returning.
    sync(c);
}

void TestWindowManager::end()
{
    // check_ is 0 after an earlier end, so a second call, such as the destructor's, sends nothing.
    if (check_ == 0)
        return;
    // Requests still pending are granted before the redirection goes.
    serve();
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(x_.get(), x_.root(), XCB_CW_EVENT_MASK, &none);
    xcb_destroy_window(x_.get(), check_);
    sync(x_.get());
    check_ = 0;
}

}  // namespace keldrin::test

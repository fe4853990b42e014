#include "tests/platform/x11/TestWindowManager.h"

#include <cstdlib>

namespace keldrin::test {

TestWindowManager::TestWindowManager(const x11::XcbConnection& x) : x_(x)
{
    xcb_connection_t* c = x_.get();
    check_ = xcb_generate_id(c);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check_, x_.root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    const xcb_atom_t check = x_.atom(x11::Atom::NetSupportingWmCheck);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check_, check, XCB_ATOM_WINDOW, 32, 1, &check_);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_.root(), check, XCB_ATOM_WINDOW, 32, 1, &check_);
    setClientList({});
}

TestWindowManager::~TestWindowManager()
{
    end();
}

void TestWindowManager::setClientList(const std::vector<uint32_t>& windows)
{
    xcb_change_property(x_.get(), XCB_PROP_MODE_REPLACE, x_.root(), x_.atom(x11::Atom::NetClientList), XCB_ATOM_WINDOW,
                        32, static_cast<uint32_t>(windows.size()), windows.data());
    std::free(xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
}

void TestWindowManager::end()
{
    if (check_ == 0)
        return;
    xcb_destroy_window(x_.get(), check_);
    std::free(xcb_get_input_focus_reply(x_.get(), xcb_get_input_focus(x_.get()), nullptr));
    check_ = 0;
}

}  // namespace keldrin::test

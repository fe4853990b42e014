// A small X client for the tests: opens top-level windows, answers the close
// protocol as told, and maps, unmaps or destroys them on command.
//
//   keldrin_x11_test_client --display :N [--windows N]
//       [--protocol delete|delete-all|ignore|none]   how WM_DELETE_WINDOW is answered:
//           exit at the first / exit once every window got it / ignore it (print
//           "delete <id>") / do not take part in the protocol
//       [--class NAME] [--type dock|desktop] [--net-wm-pid N]
//       [--geometry X,Y,W,H] [--color RRGGBB] [--override-redirect] [--unmapped]
//       [--uid N]   run as this user (when started as root)
//       [--claim-wm 1]   claim to be the window manager (the root's and its first
//           window's _NET_SUPPORTING_WM_CHECK), without managing anything
//
// Prints "windows <id> ..." once the windows exist (and are mapped), then "ok"
// after each command read from standard input: "map", "unmap", "destroy",
// "exit", "raise N" (raises its windows N times in a row, as a program that
// wants to stay on top does), "grab" (tries to grab the keyboard and the
// pointer on its first window and prints "grab <keyboard status> <pointer
// status>", 0 meaning success, then lets go). Exits 3 when the X server closes
// the connection.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Command-line settings with their defaults: one window, the "delete" answer to the close
// protocol, a 100x80 window at 0,0, and no change of user.
struct Options {
    std::string display;
    int windows = 1;
    std::string protocol = "delete";
    std::string className = "KeldrinTest";
    std::string type;
    long netWmPid = -1;
    int x = 0, y = 0, width = 100, height = 80;
    uint32_t color = 0x336699;
    bool overrideRedirect = false;
    bool unmapped = false;
    bool claimWm = false;
    long uid = -1;
};

Options parse(int argc, char** argv)
{
    Options options;
    // Arguments are read as name/value pairs, so flags such as --override-redirect need an
    // explicit value ("1" turns them on); unknown names are skipped together with their value, and
    // a trailing name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--display")
            options.display = value;
        else if (name == "--windows")
            options.windows = std::atoi(value);
        else if (name == "--protocol")
            options.protocol = value;
        else if (name == "--class")
            options.className = value;
        else if (name == "--type")
            options.type = value;
        else if (name == "--net-wm-pid")
            options.netWmPid = std::atol(value);
        else if (name == "--geometry")
            std::sscanf(value, "%d,%d,%d,%d", &options.x, &options.y, &options.width, &options.height);
        else if (name == "--color")
            options.color = static_cast<uint32_t>(std::strtoul(value, nullptr, 16));
        else if (name == "--override-redirect")
            options.overrideRedirect = std::string(value) == "1";
        else if (name == "--unmapped")
            options.unmapped = std::string(value) == "1";
        else if (name == "--claim-wm")
            options.claimWm = std::string(value) == "1";
        else if (name == "--uid")
            options.uid = std::atol(value);
    }
    return options;
}

xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    // A failed request gives XCB_ATOM_NONE instead of an atom.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The pixel value of an RGB colour in the screen's true-colour visual.
uint32_t pixelOf(const xcb_screen_t* screen, uint32_t rgb)
{
    // Searches every allowed depth for the root window's visual, whose masks show where each
    // colour channel lies in a pixel.
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen->root_visual)
                continue;
            uint32_t pixel = 0;
            const uint32_t masks[3] = {visual.data->red_mask, visual.data->green_mask, visual.data->blue_mask};
            for (int i = 0; i < 3; ++i) {
                // For i = 0, 1 and 2 this takes the red, green and blue bytes from bits 16, 8 and
                // 0.
                const uint32_t value = (rgb >> (16 - 8 * i)) & 0xff;
                const int shift = __builtin_ctz(masks[i]);
                const uint32_t maximum = masks[i] >> shift;
                // Scales the 8-bit value to the channel's width with rounding: with a 5-bit mask
                // (maximum 31), value 200 gives (200*31+127)/255 = 24.
                pixel |= ((value * maximum + 127) / 255) << shift;
            }
            return pixel;
        }
    }
    // When the root visual is not found, the RGB value is used as the pixel unchanged.
    return rgb;
}

void sync(xcb_connection_t* c)
{
    // A round trip: once the reply arrives, every earlier request has been processed by the
    // server.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void printGrabs(xcb_connection_t* c, xcb_window_t window)
{
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    // Prints the X grab statuses, or -1 where no reply came.
    std::printf("grab %d %d\n", keyboard ? keyboard->status : -1, pointer ? pointer->status : -1);
    std::fflush(stdout);
    std::free(keyboard);
    std::free(pointer);
    // Both grabs are released at once, so they last only for this check.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    // Runs before connecting, so the X connection already belongs to the new user; the
    // supplementary groups are dropped and the group is set before the user, with the same number
    // as the user id.
    if (options.uid >= 0) {
        const gid_t gid = static_cast<gid_t>(options.uid);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(static_cast<uid_t>(options.uid)) != 0) {
            std::perror("cannot change the user");
            return 2;
        }
    }
    xcb_connection_t* c = xcb_connect(options.display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to %s\n", options.display.c_str());
        return 2;
    }
    // Only the first screen is used.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = intern(c, "WM_DELETE_WINDOW");

    std::vector<xcb_window_t> windows;
    for (int i = 0; i < options.windows; ++i) {
        const xcb_window_t window = xcb_generate_id(c);
        // The values follow the order of the mask bits: background pixel first, then
        // override-redirect.
        const uint32_t values[] = {pixelOf(screen, options.color), options.overrideRedirect ? 1u : 0u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(options.x),
                          static_cast<int16_t>(options.y), static_cast<uint16_t>(options.width),
                          static_cast<uint16_t>(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // WM_CLASS holds the instance and then the class, each ending in a NUL: by default
        // "keldrin-test\0KeldrinTest\0".
        std::string wmClass = "keldrin-test";
        wmClass.push_back('\0');
        wmClass += options.className;
        wmClass.push_back('\0');
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(wmClass.size()), wmClass.data());
        // Listing WM_DELETE_WINDOW in WM_PROTOCOLS says the client takes close requests as
        // messages; with "none" the property is left out entirely.
        if (options.protocol != "none")
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        if (options.netWmPid >= 0) {
            const uint32_t pid = static_cast<uint32_t>(options.netWmPid);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
        }
        if (!options.type.empty()) {
            // Every type other than "dock" becomes DESKTOP.
            const std::string typeName =
                "_NET_WM_WINDOW_TYPE_" + std::string(options.type == "dock" ? "DOCK" : "DESKTOP");
            const xcb_atom_t type = intern(c, typeName.c_str());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, intern(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                                1, &type);
        }
        if (!options.unmapped)
            xcb_map_window(c, window);
        windows.push_back(window);
    }
    // The first window serves as the check window, with the property set on itself and on the
    // root.
    if (options.claimWm && !windows.empty()) {
        const xcb_atom_t check = intern(c, "_NET_SUPPORTING_WM_CHECK");
        for (xcb_window_t on : {windows.front(), screen->root})
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &windows.front());
    }
    // The round trip comes before printing, so the windows exist on the server once the test reads
    // their ids.
    sync(c);
    std::printf("windows");
    for (xcb_window_t window : windows)
        std::printf(" %u", window);
    std::printf("\n");
    std::fflush(stdout);

    std::set<xcb_window_t> asked;
    std::string input;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // Only WM_DELETE_WINDOW client messages are acted on; every other event is just freed.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                    asked.insert(message->window);
                    // "delete" exits on the first request and "delete-all" once the set of asked
                    // windows is as large as the window list, so repeated requests for one window
                    // count once; otherwise the request is printed and the client stays.
                    if (options.protocol == "delete"
                        || (options.protocol == "delete-all" && asked.size() == windows.size()))
                        return 0;
                    std::printf("delete %u\n", message->window);
                    std::fflush(stdout);
                }
            }
            std::free(event);
        }
        // Checked after draining the events, so a lost connection ends the client with status 3.
        if (xcb_connection_has_error(c))
            return 3;
        // Waits on standard input and the X connection together, so events are still handled while
        // no command arrives.
        pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Woken only by X traffic: loop back and drain the events.
        if (!(fds[0].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[256];
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        // End of input, as when the test closes its side, or a read error ends the client with
        // status 0.
        if (count <= 0)
            return 0;
        input.append(buffer, static_cast<size_t>(count));
        // A read may hold part of a line or several lines; each complete line is handled and
        // removed, and the rest waits for the next read.
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            const std::string command = input.substr(0, end);
            for (xcb_window_t window : windows) {
                if (command == "map")
                    xcb_map_window(c, window);
                else if (command == "unmap")
                    xcb_unmap_window(c, window);
                else if (command == "destroy")
                    xcb_destroy_window(c, window);
            }
            if (command.rfind("raise ", 0) == 0) {
                const uint32_t above = XCB_STACK_MODE_ABOVE;
                // "raise 3" puts every window on top three times in a row, with a round trip after
                // each round.
                for (int i = std::atoi(command.c_str() + 6); i > 0; --i) {
                    for (xcb_window_t window : windows)
                        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                    sync(c);
                }
            }
            if (command == "grab" && !windows.empty())
                printGrabs(c, windows.front());
            // After "destroy" the list is emptied, so later commands have no windows to act on.
            if (command == "destroy")
                windows.clear();
            if (command == "exit")
                return 0;
            // The round trip ensures the command's requests are done on the server before "ok"
            // lets the test go on.
            sync(c);
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
}

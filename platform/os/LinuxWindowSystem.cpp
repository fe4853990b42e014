/*
 * Answers which process owns an X window, lists shown windows, finds a window by WM_CLASS and
 * closes a program through its windows. processesOf is the shared step: it sends all requests
 * before reading any reply, asking the X-Resource extension when the constructor found version 1.2
 * or later and otherwise reading each window's _NET_WM_PID. Window ids are 32-bit, so quintptr
 * arguments are checked before they are narrowed. closeProgramOfWindow refuses unknown, own,
 * other-account and desktop processes through a queued report, then asks the process's windows to
 * close before Processes::endProcess takes over.
 */
#include "platform/os/LinuxWindowSystem.h"

#include "platform/os/ProgramNames.h"
#include "platform/x11/TopLevelWindows.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/res.h>

#include <algorithm>
#include <limits>

namespace keldrin {

namespace {

using x11::Atom;
using x11::XcbPointer;

bool contains(const std::vector<uint32_t>& items, uint32_t item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Keeps the order of `to` and appends each item of `from` at most once, so a window listed by both
// sources appears once.
void addMissing(std::vector<uint32_t>& to, const std::vector<uint32_t>& from)
{
    for (uint32_t item : from) {
        if (!contains(to, item))
            to.push_back(item);
    }
}

// Zero is no window, and a value above 32 bits cannot be an X id: 0x100000000 is refused rather
// than narrowed to 0.
bool isWindowId(quintptr window)
{
    return window != 0 && window <= std::numeric_limits<uint32_t>::max();
}

bool serverHasXResource(const x11::XcbConnection& x)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x.get(), &xcb_res_id);
    if (!extension || !extension->present)
        return false;
    // Version 1.2 is the one with QueryClientIds; a failed version reply counts as no extension.
    XcbPointer<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(x.get(), xcb_res_query_version(x.get(), 1, 2), nullptr));
    return version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

ProcessId pidFromClientIds(const xcb_res_query_client_ids_reply_t* reply)
{
    // A failed request gives a null reply; like a client without a local process id, it yields 0.
    if (!reply)
        return 0;
    for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        [[maybe_unused]] const auto& [clientId, valueBytes] = *it.data;
        // Only an entry carrying the PID mask and at least one value holds a process id; the first
        // such entry wins.
        if ((clientId.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

// The class part of WM_CLASS ("instance\0class\0").
QString classNameOf(const xcb_get_property_reply_t* reply)
{
    // WM_CLASS is byte data; any other format yields an empty name.
    if (!reply || reply->format != 8)
        return {};
    const char* value = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    // Example: "xterm\0XTerm\0", length 12, gives instanceEnd 5, the class at offset 6 and
    // classLength 5, so "XTerm". Without any NUL instanceEnd equals length and the name is empty;
    // a class without its closing NUL runs to the end of the value.
    const int instanceEnd = static_cast<int>(std::find(value, value + length, '\0') - value);
    if (instanceEnd >= length)
        return {};
    const char* className = value + instanceEnd + 1;
    const int classLength = static_cast<int>(std::find(className, value + length, '\0') - className);
    return QString::fromLatin1(className, classLength);
}

}  // namespace

LinuxWindowSystem::LinuxWindowSystem(std::shared_ptr<const x11::XcbConnection> display, Processes& processes)
    : x_(std::move(display)), processes_(processes)
{
    // The extension is checked once; without a usable connection xres_ stays false.
    if (usable())
        xres_ = serverHasXResource(*x_);
}

LinuxWindowSystem::~LinuxWindowSystem() = default;

bool LinuxWindowSystem::hasDisplay() const
{
    return usable();
}

bool LinuxWindowSystem::usable() const
{
    return x_ && !x_->broken();
}

std::vector<ProcessId> LinuxWindowSystem::processesOf(const std::vector<uint32_t>& windows) const
{
    // Callers check usable() first. All cookies are sent before any reply is read, so n windows
    // cost one round trip instead of n.
    xcb_connection_t* c = x_->get();
    // The attributes tell whether the window still exists: the server names
    // the client of an id even after the window itself is gone.
    std::vector<xcb_get_window_attributes_cookie_t> exists;
    std::vector<xcb_res_query_client_ids_cookie_t> owners;
    std::vector<xcb_get_property_cookie_t> claims;
    for (uint32_t window : windows) {
        exists.push_back(xcb_get_window_attributes(c, window));
        if (xres_) {
            // The spec names the window id as the resource; the server answers with the process of
            // the client that created it.
            const xcb_res_client_id_spec_t pidOfWindow{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            owners.push_back(xcb_res_query_client_ids(c, 1, &pidOfWindow));
        } else {
            // One 32-bit CARDINAL item (long_length 1) is enough for a process id.
            claims.push_back(xcb_get_property(c, 0, window, x_->atom(Atom::NetWmPid), XCB_ATOM_CARDINAL, 0, 1));
        }
    }
    std::vector<ProcessId> pids;
    pids.reserve(windows.size());
    for (size_t i = 0; i < windows.size(); ++i) {
        XcbPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, exists[i], nullptr));
        ProcessId pid = 0;
        if (xres_) {
            XcbPointer<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(c, owners[i], nullptr));
            pid = pidFromClientIds(ids.get());
        } else {
            XcbPointer<xcb_get_property_reply_t> claim(xcb_get_property_reply(c, claims[i], nullptr));
            // Only a 32-bit CARDINAL of at least 4 bytes is read; anything else leaves pid at 0.
            if (claim && claim->type == XCB_ATOM_CARDINAL && claim->format == 32
                && xcb_get_property_value_length(claim.get()) >= 4)
                pid = *static_cast<const uint32_t*>(xcb_get_property_value(claim.get()));
        }
        // Failed attributes mean the window is gone, so a process answered for its id is dropped.
        pids.push_back(attributes ? pid : 0);
    }
    return pids;
}

WindowProgram LinuxWindowSystem::programOfWindow(quintptr window) const
{
    if (!usable() || !isWindowId(window))
        return {};
    x_->discardEvents();
    WindowProgram program;
    // One window in gives exactly one pid out, so front() has an element.
    program.pid = processesOf({static_cast<uint32_t>(window)}).front();
    if (program.pid != 0)
        program.path = processes_.imagePath(program.pid);
    // A process whose image path cannot be read counts as none, so pid and path are set together
    // or not at all.
    if (program.path.isEmpty())
        program.pid = 0;
    return program;
}

bool LinuxWindowSystem::isDesktopProcess(ProcessId pid) const
{
    if (!usable() || pid <= 0)
        return false;
    const QString path = processes_.imagePath(pid);
    // A program of a desktop name outside the system's programs is never a desktop process.
    if (!processes_.isSystemProgram(path))
        return false;
    // A component counts by name alone; a file manager only while it owns a window of the desktop
    // type.
    switch (desktopRoleOf(fileNamePart(path))) {
    case DesktopRole::Component:
        return true;
    case DesktopRole::DesktopFileManager:
        return ownsDesktopWindow(pid);
    case DesktopRole::None:
        break;
    }
    return false;
}

bool LinuxWindowSystem::ownsDesktopWindow(ProcessId pid) const
{
    x_->discardEvents();
    std::vector<uint32_t> windows = x11::clientList(*x_);
    addMissing(windows, x11::rootChildren(*x_));
    // types[i] belongs to windows[i]; the loop below relies on that pairing.
    const std::vector<std::vector<uint32_t>> types =
        x11::readList32(*x_, windows, x_->atom(Atom::NetWmWindowType), XCB_ATOM_ATOM);
    std::vector<uint32_t> desktops;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (contains(types[i], x_->atom(Atom::NetWmWindowTypeDesktop)))
            desktops.push_back(windows[i]);
    }
    const std::vector<ProcessId> pids = processesOf(desktops);
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

std::vector<quintptr> LinuxWindowSystem::shownWindows() const
{
    if (!usable())
        return {};
    x_->discardEvents();
    std::vector<uint32_t> windows = x11::topLevelWindows(*x_);
    // Mapped override-redirect children of the root are not top-level windows, so they are added
    // here.
    addMissing(windows, x11::mappedOverrideRedirectChildren(*x_));
    return std::vector<quintptr>(windows.begin(), windows.end());
}

void LinuxWindowSystem::closeProgramOfWindow(quintptr window, int timeoutMs, CloseCallback done)
{
    // Each check can end the request with its outcome; only a process passing all four is asked to
    // close and then ended.
    const ProcessId pid = programOfWindow(window).pid;
    if (pid == 0)
        return report(std::move(done), CloseOutcome::NoProcess);
    if (processes_.isThisProcess(pid))
        return report(std::move(done), CloseOutcome::OwnProcess);
    if (!processes_.belongsToThisAccount(pid))
        return report(std::move(done), CloseOutcome::OtherAccount);
    if (isDesktopProcess(pid))
        return report(std::move(done), CloseOutcome::Desktop);
    askToClose(pid, static_cast<uint32_t>(window));
    processes_.endProcess(pid, timeoutMs, std::move(done));
}

void LinuxWindowSystem::askToClose(ProcessId pid, uint32_t window)
{
    // The given window is added in case it is not top-level; every window whose process is pid is
    // addressed.
    std::vector<uint32_t> windows = x11::topLevelWindows(*x_);
    addMissing(windows, {window});
    const std::vector<ProcessId> pids = processesOf(windows);
    std::vector<uint32_t> own;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (pids[i] == pid)
            own.push_back(windows[i]);
    }
    xcb_connection_t* c = x_->get();
    const xcb_atom_t protocols = x_->atom(Atom::WmProtocols);
    const xcb_atom_t deleteWindow = x_->atom(Atom::WmDeleteWindow);
    const std::vector<std::vector<uint32_t>> supported = x11::readList32(*x_, own, protocols, XCB_ATOM_ATOM);
    for (size_t i = 0; i < own.size(); ++i) {
        // A window listing WM_DELETE_WINDOW in WM_PROTOCOLS gets the close message; any other has
        // its client killed by the server, which destroys all of that client's windows.
        if (contains(supported[i], deleteWindow)) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = own[i];
            message.type = protocols;
            message.data.data32[0] = deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask the X server delivers the event to the client that created
            // the window.
            xcb_send_event(c, 0, own[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        } else {
            xcb_kill_client(c, own[i]);
        }
    }
    // Nothing above waits for a reply; the flush sends the requests before endProcess starts.
    x_->flush();
}

void LinuxWindowSystem::report(CloseCallback done, CloseOutcome outcome)
{
    if (!done)
        return;
    // Queued on context_, so `done` never runs inside the call that reported; a report not yet
    // delivered is dropped with context_ when this object is destroyed.
    QMetaObject::invokeMethod(
        &context_, [done = std::move(done), outcome] { done(outcome); }, Qt::QueuedConnection);
}

quintptr LinuxWindowSystem::findWindowByClass(const QString& className) const
{
    if (!usable())
        return 0;
    x_->discardEvents();
    // Batched like processesOf; up to 256 32-bit units (1024 bytes) of WM_CLASS are read, enough
    // for both names.
    const auto classesOf = [this](const std::vector<uint32_t>& candidates) {
        std::vector<xcb_get_property_cookie_t> cookies;
        for (uint32_t window : candidates)
            cookies.push_back(xcb_get_property(x_->get(), 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256));
        std::vector<QString> names;
        for (const xcb_get_property_cookie_t& cookie : cookies) {
            XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(x_->get(), cookie, nullptr));
            names.push_back(classNameOf(reply.get()));
        }
        return names;
    };
    // The window found last time is most likely the one again: one round trip.
    if (lastFound_ != 0
        && classesOf({static_cast<uint32_t>(lastFound_)}).front().compare(className, Qt::CaseInsensitive) == 0)
        return lastFound_;
    // Root children come first, then client-list windows not among them; the first match in this
    // order wins and is remembered.
    std::vector<uint32_t> windows = x11::rootChildren(*x_);
    addMissing(windows, x11::clientList(*x_));
    const std::vector<QString> names = classesOf(windows);
    for (size_t i = 0; i < windows.size(); ++i) {
        // The emptiness check keeps an empty className from matching windows without WM_CLASS.
        if (!names[i].isEmpty() && names[i].compare(className, Qt::CaseInsensitive) == 0)
            return lastFound_ = windows[i];
    }
    // Forgetting the window spares the next call a useless first round trip.
    lastFound_ = 0;
    return 0;
}

}  // namespace keldrin

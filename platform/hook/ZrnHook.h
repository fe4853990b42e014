#pragma once

// The hook library (libZRNHOOK.so), linked by the enforcer at load time.
//
// SetKeyHook hands the library the enforcer's main window; from then until
// DelKeyHook the library watches the top-level windows of the session's X
// display and posts the window message AppNotify to that window for each one
// that appears or goes away (see ZrnHookGetMessages). Both may be called any
// number of times in any order: a SetKeyHook while watching only replaces the
// receiving window (the watch and what it knows go on), a DelKeyHook while not
// watching does nothing. The enforcer zero-fills its shared memory block (with
// the 32-bit value 4 at its start) before every SetKeyHook; the library reads
// nothing from it.
//
// "Posting" on Linux: the library has no thread of its own. Its notification
// descriptor (ZrnHookNotifyFd) becomes readable when something happened; the
// enforcer's event loop watches it and takes the messages with
// ZrnHookGetMessages, which reads the display's events and turns them into
// messages. So everything reaches the enforcer on its main thread, and nothing
// blocks it: the only waits are round trips to the local X server.
//
// Single thread: the enforcer calls every entry from its main thread only.

#ifdef __cplusplus
extern "C" {
#endif

#define ZRNHOOK_EXPORT __attribute__((visibility("default")))

// The window message the library posts: WM_USER + 858.
#define ZRNHOOK_APPNOTIFY 1882u
// LParam of AppNotify: the window appeared / is going away / an
// override-redirect window (one no window manager handles) was shown.
#define ZRNHOOK_WINDOW_CREATED 1L
#define ZRNHOOK_WINDOW_DESTROYED 2L
#define ZRNHOOK_WINDOW_SHOWN_UNMANAGED 3L

// One posted message.
typedef struct ZrnHookMessage {
    unsigned long receiver;  // the window given to SetKeyHook
    unsigned int message;  // ZRNHOOK_APPNOTIFY
    unsigned long wParam;  // the X window id of the top-level window
    long lParam;  // ZRNHOOK_WINDOW_CREATED, ZRNHOOK_WINDOW_DESTROYED or ZRNHOOK_WINDOW_SHOWN_UNMANAGED
} ZrnHookMessage;

// Remembers `window` as the receiver of the library's messages and, unless it
// watches already, connects to the X display named by DISPLAY and starts
// watching. Top-level windows are the clients an EWMH window manager manages
// (its _NET_CLIENT_LIST), or the mapped, not override-redirect children of the
// root window where no such manager runs; besides, every override-redirect
// child of the root that is mapped is reported as shown (code 3), each time.
// Windows present when the watch starts are not reported as appearing. Returns 1, also when there is no
// display to watch (ZrnHookHasWindowSource then says so).
ZRNHOOK_EXPORT int SetKeyHook(unsigned long window);
// Reads the events that have arrived (their messages stay to be taken), then
// stops watching, closes the connection to the display and forgets the window.
ZRNHOOK_EXPORT void DelKeyHook(void);

// The descriptor to watch for reading (poll, epoll, QSocketNotifier): readable
// while messages or display events wait. The same descriptor for the life of
// the library, whatever SetKeyHook and DelKeyHook do; -1 only when the system
// refuses to make one. Owned by the library; never close it.
ZRNHOOK_EXPORT int ZrnHookNotifyFd(void);
// Reads the display's events, turns them into messages in the order they
// happened and moves at most `capacity` of them into `messages`. Returns how
// many it moved: fewer than `capacity` means none is left. Messages not yet
// taken when `capacity` runs out keep the descriptor readable. A connection
// the X server closed ends the watch here (the library then has no window
// source).
ZRNHOOK_EXPORT int ZrnHookGetMessages(ZrnHookMessage* messages, int capacity);
// 1 while the library watches a display, 0 before the first SetKeyHook, after
// DelKeyHook, and when SetKeyHook found no display to watch.
ZRNHOOK_EXPORT int ZrnHookHasWindowSource(void);
// A line that says what the library watches or why it watches nothing, for the
// diagnostic log ("X display :0, window manager's client list", "no X display:
// DISPLAY is not set"). Valid until the next call into the library.
ZRNHOOK_EXPORT const char* ZrnHookWindowSourceText(void);

// Diagnostics: the window remembered (0 when none) and how many times each entry
// was called since the library was loaded.
ZRNHOOK_EXPORT unsigned long ZrnHookWindow(void);
ZRNHOOK_EXPORT int ZrnHookSetCalls(void);
ZRNHOOK_EXPORT int ZrnHookDelCalls(void);

#ifdef __cplusplus
}
#endif

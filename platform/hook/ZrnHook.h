#pragma once

// The hook library (libZRNHOOK.so), linked by the enforcer at load time.
//
// SetKeyHook hands the library the enforcer's main window; the library keeps it
// until DelKeyHook. Both may be called any number of times in any order: a new
// SetKeyHook replaces the window, a DelKeyHook without a window does nothing.
// The enforcer zero-fills its shared memory block (with the 32-bit value 4 at its
// start) before every SetKeyHook; the library reads nothing from it yet.
// Single thread: the enforcer calls these from its main thread only.

#ifdef __cplusplus
extern "C" {
#endif

#define ZRNHOOK_EXPORT __attribute__((visibility("default")))

// Remembers `window` as the receiver of the library's notifications. Returns 1.
ZRNHOOK_EXPORT int SetKeyHook(unsigned long window);
// Forgets the window.
ZRNHOOK_EXPORT void DelKeyHook(void);

// Diagnostics: the window remembered (0 when none) and how many times each entry
// was called since the library was loaded.
ZRNHOOK_EXPORT unsigned long ZrnHookWindow(void);
ZRNHOOK_EXPORT int ZrnHookSetCalls(void);
ZRNHOOK_EXPORT int ZrnHookDelCalls(void);

#ifdef __cplusplus
}
#endif

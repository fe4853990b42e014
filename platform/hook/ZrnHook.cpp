#include "platform/hook/ZrnHook.h"

// The library's state lives in this process: the enforcer that loaded it.
namespace {

unsigned long hookWindow = 0;
int setCalls = 0;
int delCalls = 0;

}  // namespace

extern "C" int SetKeyHook(unsigned long window)
{
    ++setCalls;
    hookWindow = window;
    return 1;
}

extern "C" void DelKeyHook(void)
{
    ++delCalls;
    hookWindow = 0;
}

extern "C" unsigned long ZrnHookWindow(void)
{
    return hookWindow;
}

extern "C" int ZrnHookSetCalls(void)
{
    return setCalls;
}

extern "C" int ZrnHookDelCalls(void)
{
    return delCalls;
}

#include "platform/os/WindowProgramCache.h"

namespace keldrin {

WindowProgramCache::WindowProgramCache(const WindowSystem& windows) : windows_(windows) {}

WindowProgram WindowProgramCache::appeared(quintptr window)
{
    WindowProgram program = windows_.programOfWindow(window);
    if (program.pid != 0)
        programs_.insert(window, program);
    return program;
}

WindowProgram WindowProgramCache::goingAway(quintptr window)
{
    const auto found = programs_.constFind(window);
    if (found == programs_.constEnd())
        return windows_.programOfWindow(window);
    WindowProgram program = *found;
    programs_.erase(found);
    return program;
}

}  // namespace keldrin

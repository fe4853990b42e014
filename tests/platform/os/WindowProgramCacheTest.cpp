/*
 * Tests a cache that remembers, for each window id, the process id and program path found while
 * the window still existed, using a fake window system whose windows are added and removed by
 * hand. goingAway must still name the program after the window is gone and then drop the entry, a
 * window already gone at appeared leaves nothing behind, and an uncached window is looked up when
 * it goes away.
 */
#include "platform/os/WindowProgramCache.h"
#include "tests/support/FakeWindowSystem.h"

#include <gtest/gtest.h>

namespace keldrin::test {
namespace {

const QString kChess = QStringLiteral("/usr/games/chess");

TEST(WindowProgramCacheTest, GoingAwayNamesTheProgramFoundWhenTheWindowAppeared)
{
    FakeWindowSystem windows;
    WindowProgramCache cache(windows);
    windows.addWindow(0x400001, 77, kChess);
    EXPECT_EQ(cache.appeared(0x400001).path, kChess);

    // The fake no longer knows the window, so the path below can only come from the cache.
    windows.removeWindow(0x400001);  // gone before its notification is handled
    const WindowProgram program = cache.goingAway(0x400001);
    EXPECT_EQ(program.pid, 77);
    EXPECT_EQ(program.path, kChess);
    EXPECT_EQ(cache.size(), 0);
    EXPECT_TRUE(cache.goingAway(0x400001).path.isEmpty()) << "forgotten after going away";
}

TEST(WindowProgramCacheTest, AWindowGoneBeforeItsAppearanceIsHandledKeepsNothing)
{
    FakeWindowSystem windows;
    WindowProgramCache cache(windows);
    const WindowProgram program = cache.appeared(0x400002);
    EXPECT_EQ(program.pid, 0);
    EXPECT_TRUE(program.path.isEmpty());
    EXPECT_EQ(cache.size(), 0);
}

TEST(WindowProgramCacheTest, AWindowFromBeforeTheWatchIsAskedWhenItGoesAway)
{
    FakeWindowSystem windows;
    WindowProgramCache cache(windows);
    windows.addWindow(0x400003, 78, kChess);
    EXPECT_EQ(cache.goingAway(0x400003).path, kChess);
    // programQueries counts lookups in the fake; one shows the uncached window was asked for on
    // the spot.
    EXPECT_EQ(windows.programQueries, 1);
}

}  // namespace
}  // namespace keldrin::test

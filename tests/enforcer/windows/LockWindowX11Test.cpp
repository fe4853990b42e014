// The lock window on a real X server (an Xvfb of the test's own, and openbox
// where a case needs a window manager): another program of the desktop does
// what a child tried (unmaps, shrinks or covers the window, grabs the input,
// asks the window manager to move it away or to switch desktops), and the
// window is back in front, over the whole screen, with the input held.
#include "enforcer/windows/LockWindow.h"
#include "platform/registry/Registry.h"
#include "platform/x11/TopLevelWindows.h"
#include "platform/x11/XcbConnection.h"
#include "tests/platform/x11/EventLoopWait.h"
#include "tests/platform/x11/TestClient.h"
#include "tests/platform/x11/TestOpenbox.h"
#include "tests/platform/x11/XvfbServer.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace keldrin::test {
namespace {

XvfbServer* server = nullptr;

class LockWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "Xvfb is not installed (" << XvfbServer::kPath << "); the X11 tests need it";
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::string error;
        other = x11::XcbConnection::open(server->display().c_str(), error);
        ASSERT_TRUE(other) << error;
        registry = std::make_unique<Registry>(dir.file(QStringLiteral("Registry")), QStringLiteral("kid"));
    }

    void showLock()
    {
        lock = std::make_unique<enforcer::LockWindow>(*registry, dir.folder());
        lock->showLock({QStringLiteral("Time for a break"), QString(), 900});
        ASSERT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 5000));
    }

    void TearDown() override
    {
        if (lock)
            lock->permitClose();
    }

    xcb_window_t lockId() const { return static_cast<xcb_window_t>(lock->winId()); }

    // The window's state as the X server sees it, asked on another connection.
    int mapState() const
    {
        x11::XcbPointer<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(other->get(), xcb_get_window_attributes(other->get(), lockId()), nullptr));
        return reply ? reply->map_state : -1;
    }

    QRect serverGeometry() const
    {
        x11::XcbPointer<xcb_get_geometry_reply_t> reply(
            xcb_get_geometry_reply(other->get(), xcb_get_geometry(other->get(), lockId()), nullptr));
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

    // Shown, and nothing above it: the root's topmost child holds the lock window.
    bool inFront() const
    {
        if (mapState() != XCB_MAP_STATE_VIEWABLE)
            return false;
        xcb_window_t topLevel = lockId();
        for (;;) {
            x11::XcbPointer<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(other->get(), xcb_query_tree(other->get(), topLevel), nullptr));
            if (!tree)
                return false;
            if (tree->parent == other->root())
                break;
            topLevel = tree->parent;
        }
        const std::vector<xcb_window_t> children = x11::rootChildren(*other);
        return !children.empty() && children.back() == topLevel;
    }

    // Waits until the lock window is in front, and checks that it is in front
    // again after what the server does next (a window manager acts with a
    // delay: focus, a desktop's name shown for a moment); between the two a
    // window may cover it for the moment the keeper takes to answer.
    ::testing::AssertionResult backInFrontAndStays()
    {
        if (!waitUntil([this] { return inFront(); }, 5000))
            return ::testing::AssertionFailure() << "not in front within 5 s";
        waitUntil([] { return false; }, 1000);
        if (!waitUntil([this] { return inFront(); }, 1000))
            return ::testing::AssertionFailure() << "in front, then covered for good";
        return ::testing::AssertionSuccess();
    }

    // Sends a client message to the root, as wmctrl does to ask the window manager.
    void askWindowManager(const char* type, xcb_window_t window, std::initializer_list<uint32_t> data) const
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(other->get(), 0, other->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        other->flush();
    }

    xcb_atom_t atom(const char* name) const
    {
        x11::XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            other->get(), xcb_intern_atom(other->get(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    uint32_t currentDesktop() const
    {
        const std::vector<uint32_t> value =
            x11::readList32(*other, other->root(), atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        return value.empty() ? 0xFFFFFFFF : value.front();
    }

    TempProgramFolder dir;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<enforcer::LockWindow> lock;
    std::unique_ptr<x11::XcbConnection> other;
};

TEST_F(LockWindowX11Test, CoversTheWholeScreen)
{
    showLock();
    EXPECT_TRUE(waitUntil([this] { return serverGeometry() == QRect(0, 0, 800, 600); }, 5000))
        << serverGeometry().width();
}

TEST_F(LockWindowX11Test, AnUnmapByAnotherProgramIsUndoneAndTheInputHeldAgain)
{
    showLock();
    auto child = std::make_unique<TestClient>(server->display(), QStringList{"--geometry", "0,0,50,50"});
    ASSERT_TRUE(child->started());
    for (int attempt = 0; attempt < 3; ++attempt) {
        xcb_unmap_window(other->get(), lockId());
        // The server has taken the unmap once it answers a later request.
        std::free(xcb_get_input_focus_reply(other->get(), xcb_get_input_focus(other->get()), nullptr));
        EXPECT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 2000)) << "attempt " << attempt;
    }
    // An unmapped window lost its grabs; the shown one holds them again.
    EXPECT_TRUE(waitUntil([&] { return child->answer("grab") == QStringLiteral("grab 1 1"); }, 5000));
}

TEST_F(LockWindowX11Test, AResizeByAnotherProgramIsUndone)
{
    showLock();
    const uint32_t size[] = {200, 100};
    xcb_configure_window(other->get(), lockId(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    other->flush();
    EXPECT_TRUE(waitUntil([this] { return serverGeometry() == QRect(0, 0, 800, 600); }, 5000));
}

// A window shown over it once (a notification) is covered; one raised over it
// again and again would share the screen with it in turns: its program loses
// its display connection.
TEST_F(LockWindowX11Test, AWindowThatFightsForTheTopLosesItsConnection)
{
    showLock();
    auto notification = std::make_unique<TestClient>(
        server->display(), QStringList{"--override-redirect", "1", "--geometry", "600,0,200,80", "--unmapped", "1"});
    ASSERT_TRUE(notification->command("map"));
    auto cover = std::make_unique<TestClient>(server->display(),
                                              QStringList{"--override-redirect", "1", "--geometry", "0,0,800,600"});
    ASSERT_TRUE(cover->started());
    cover->send("raise 100000");  // while this test's event loop, and so the lock window's, runs
    ASSERT_TRUE(cover->waitForEnd(10000));
    EXPECT_EQ(cover->exitCode(), 3) << "the X server closed its connection";
    EXPECT_TRUE(waitUntil([this] { return inFront(); }, 5000));
    EXPECT_TRUE(notification->running());
}

TEST_F(LockWindowX11Test, NoOtherProgramCanGrabTheKeyboardOrThePointer)
{
    // The child's program draws a window over everything and asks for the input.
    auto child = std::make_unique<TestClient>(server->display(),
                                              QStringList{"--override-redirect", "1", "--geometry", "0,0,800,600"});
    ASSERT_TRUE(child->started());
    ASSERT_EQ(child->answer("grab"), QStringLiteral("grab 0 0")) << "nothing holds the input before the lock";
    showLock();
    // XCB_GRAB_STATUS_ALREADY_GRABBED (1) for both.
    EXPECT_TRUE(waitUntil([&] { return child->answer("grab") == QStringLiteral("grab 1 1"); }, 5000));
}

TEST_F(LockWindowX11Test, AfterTheBreakTheWindowStaysHiddenAndLetsTheInputGo)
{
    showLock();
    auto child = std::make_unique<TestClient>(server->display());
    ASSERT_TRUE(child->started());
    lock->hideAfterBreak();
    EXPECT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_UNMAPPED; }, 2000));
    // Nothing maps it again once it is hidden on purpose.
    EXPECT_FALSE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 300));
    EXPECT_EQ(child->answer("grab"), QStringLiteral("grab 0 0"));
}

// What the child did at a desktop with a window manager; after each the lock
// window must be back in front (and stay there) within moments.
class LockWindowUnderOpenboxTest;

struct ChildMove {
    const char* name;
    std::function<void(LockWindowUnderOpenboxTest& test, TestClient& program)> act;
};

void PrintTo(const ChildMove& move, std::ostream* out)
{
    *out << move.name;
}

class LockWindowUnderOpenboxTest : public LockWindowX11Test, public ::testing::WithParamInterface<ChildMove> {
protected:
    void SetUp() override
    {
        LockWindowX11Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!TestOpenbox::installed())
            GTEST_SKIP() << "openbox is not installed (" << TestOpenbox::kPath << ")";
        openbox = std::make_unique<TestOpenbox>(server->display());
        ASSERT_TRUE(openbox->running());
        ASSERT_TRUE(switchDesktop(0));
    }

    void TearDown() override
    {
        LockWindowX11Test::TearDown();
        lock.reset();
        programs.clear();
        if (openbox)
            switchDesktop(0);
        openbox.reset();
    }

public:
    // What the moves of the table do, each as wmctrl or the child's program would.
    void activateAndRaise(xcb_window_t window) const
    {
        askWindowManager("_NET_ACTIVE_WINDOW", window, {2, XCB_CURRENT_TIME, 0});
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(other->get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        other->flush();
    }
    void removeAboveStateOfLock() const
    {
        askWindowManager("_NET_WM_STATE", lockId(), {0, atom("_NET_WM_STATE_ABOVE"), 0, 2});
    }
    void moveLockToDesktop(uint32_t desktop) const { askWindowManager("_NET_WM_DESKTOP", lockId(), {desktop, 2}); }
    bool switchDesktop(uint32_t desktop) const
    {
        // Asked again until it holds: a manager that has just started may
        // still be taking over the desktop a previous one left current.
        return waitUntil(
            [&] {
                askWindowManager("_NET_CURRENT_DESKTOP", other->root(), {desktop, XCB_CURRENT_TIME});
                return waitUntil([&] { return currentDesktop() == desktop; }, 200);
            },
            5000);
    }
    // A program of the child's that lives until the end of the case.
    TestClient& startProgram(const QStringList& arguments)
    {
        programs.push_back(std::make_unique<TestClient>(server->display(), arguments));
        return *programs.back();
    }

private:
    std::unique_ptr<TestOpenbox> openbox;
    std::vector<std::unique_ptr<TestClient>> programs;
};

TEST_P(LockWindowUnderOpenboxTest, StaysInFrontOfWhatTheChildDoes)
{
    // A managed program window of the child, shown before the lock.
    TestClient& program = startProgram({"--geometry", "0,0,800,600"});
    ASSERT_TRUE(program.started());
    showLock();
    ASSERT_TRUE(backInFrontAndStays());

    GetParam().act(*this, program);
    EXPECT_TRUE(backInFrontAndStays());
}

INSTANTIATE_TEST_SUITE_P(
    Moves, LockWindowUnderOpenboxTest,
    ::testing::Values(
        ChildMove{"OverrideRedirectWindowRaisingItselfInALoop",
                  [](LockWindowUnderOpenboxTest& t, TestClient&) {
                      TestClient& cover = t.startProgram({"--override-redirect", "1", "--geometry", "0,0,800,600"});
                      ASSERT_TRUE(cover.started());
                      cover.send("raise 100000");
                  }},
        ChildMove{"AnotherProgramActivatedAndRaised",
                  [](LockWindowUnderOpenboxTest& t, TestClient& program) { t.activateAndRaise(program.window()); }},
        ChildMove{"AboveStateRemovedThenAnotherProgramRaised",
                  [](LockWindowUnderOpenboxTest& t, TestClient& program) {
                      t.removeAboveStateOfLock();  // wmctrl -r <lock> -b remove,above
                      t.activateAndRaise(program.window());
                  }},
        ChildMove{"SwitchedToAnotherDesktop",
                  [](LockWindowUnderOpenboxTest& t, TestClient&) { ASSERT_TRUE(t.switchDesktop(1)); }},
        ChildMove{"MovedToAnotherDesktopAndLeftBehind",
                  [](LockWindowUnderOpenboxTest& t, TestClient&) {
                      t.moveLockToDesktop(2);  // wmctrl -r <lock> -t 2
                      ASSERT_TRUE(t.switchDesktop(3));
                  }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace keldrin::test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no server.
    std::unique_ptr<keldrin::test::XvfbServer> xvfb;
    if (!::testing::GTEST_FLAG(list_tests) && keldrin::test::XvfbServer::installed()) {
        xvfb = std::make_unique<keldrin::test::XvfbServer>();
        if (!xvfb->running()) {
            std::fprintf(stderr, "Xvfb did not start: %s\n", xvfb->error().c_str());
            return 1;
        }
        keldrin::test::server = xvfb.get();
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

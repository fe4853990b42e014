// The lock window on a real X server (an Xvfb of the test's own, no window
// manager): another program of the desktop unmaps or shrinks it, and it comes
// back over the whole screen.
#include "enforcer/windows/LockWindow.h"
#include "platform/registry/Registry.h"
#include "platform/x11/XcbConnection.h"
#include "tests/platform/x11/EventLoopWait.h"
#include "tests/platform/x11/XvfbServer.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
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
        lock = std::make_unique<enforcer::LockWindow>(*registry, dir.folder());
        lock->showLock({QStringLiteral("Time for a break"), QString(), 900});
        ASSERT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 5000));
    }

    void TearDown() override
    {
        if (lock)
            lock->permitClose();
    }

    // The window's state as the X server sees it, asked on another connection.
    int mapState() const
    {
        x11::XcbPointer<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            other->get(), xcb_get_window_attributes(other->get(), static_cast<xcb_window_t>(lock->winId())), nullptr));
        return reply ? reply->map_state : -1;
    }

    QRect serverGeometry() const
    {
        x11::XcbPointer<xcb_get_geometry_reply_t> reply(xcb_get_geometry_reply(
            other->get(), xcb_get_geometry(other->get(), static_cast<xcb_window_t>(lock->winId())), nullptr));
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

    TempProgramFolder dir;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<enforcer::LockWindow> lock;
    std::unique_ptr<x11::XcbConnection> other;
};

TEST_F(LockWindowX11Test, CoversTheWholeScreenWithoutAWindowManager)
{
    EXPECT_TRUE(waitUntil([this] { return serverGeometry() == QRect(0, 0, 800, 600); }, 5000))
        << serverGeometry().width();
}

TEST_F(LockWindowX11Test, AnUnmapByAnotherProgramIsUndone)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        xcb_unmap_window(other->get(), static_cast<xcb_window_t>(lock->winId()));
        // The server has taken the unmap once it answers a later request.
        std::free(xcb_get_input_focus_reply(other->get(), xcb_get_input_focus(other->get()), nullptr));
        EXPECT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 2000)) << "attempt " << attempt;
    }
}

TEST_F(LockWindowX11Test, AResizeByAnotherProgramIsUndone)
{
    const uint32_t size[] = {200, 100};
    xcb_configure_window(other->get(), static_cast<xcb_window_t>(lock->winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    other->flush();
    EXPECT_TRUE(waitUntil([this] { return serverGeometry() == QRect(0, 0, 800, 600); }, 5000));
}

TEST_F(LockWindowX11Test, AfterTheBreakTheWindowStaysHidden)
{
    lock->hideAfterBreak();
    EXPECT_TRUE(waitUntil([this] { return mapState() == XCB_MAP_STATE_UNMAPPED; }, 2000));
    // Nothing maps it again once it is hidden on purpose.
    EXPECT_FALSE(waitUntil([this] { return mapState() == XCB_MAP_STATE_VIEWABLE; }, 300));
}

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

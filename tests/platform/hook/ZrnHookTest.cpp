// The hook library on a real X server (an Xvfb of the test's own). Each test
// runs in a process of its own, so the library starts fresh every time.
#include "platform/hook/ZrnHook.h"
#include "platform/x11/XcbConnection.h"
#include "tests/platform/x11/TestClient.h"
#include "tests/platform/x11/TestWindowManager.h"
#include "tests/platform/x11/XvfbTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <poll.h>

namespace keldrin::test {
namespace {

constexpr unsigned long kMainWindow = 0x3a0001;
constexpr long kCreated = ZRNHOOK_WINDOW_CREATED;
constexpr long kDestroyed = ZRNHOOK_WINDOW_DESTROYED;
constexpr long kShownUnmanaged = ZRNHOOK_WINDOW_SHOWN_UNMANAGED;

using Notification = std::pair<unsigned long, long>;  // window, LParam

bool readableWithin(int fd, int timeoutMs)
{
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, timeoutMs) > 0;
}

TEST(ZrnHookWithoutDisplayTest, SetKeyHookReturnsAndSaysThereIsNoWindowSource)
{
    ::unsetenv("DISPLAY");
    ASSERT_GE(ZrnHookNotifyFd(), 0);
    EXPECT_EQ(SetKeyHook(kMainWindow), 1);
    EXPECT_EQ(ZrnHookWindow(), kMainWindow);
    EXPECT_EQ(ZrnHookHasWindowSource(), 0);
    EXPECT_STREQ(ZrnHookWindowSourceText(), "no X display: DISPLAY is not set");
    ZrnHookMessage message{};
    EXPECT_EQ(ZrnHookGetMessages(&message, 1), 0);
    DelKeyHook();
    EXPECT_EQ(ZrnHookWindow(), 0u);
}

class ZrnHookTest : public XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        if (server)
            ::setenv("DISPLAY", server->display().c_str(), 1);
    }

    void startHook(unsigned long receiver = kMainWindow)
    {
        fd = ZrnHookNotifyFd();
        ASSERT_GE(fd, 0);
        SetKeyHook(receiver);
        ASSERT_EQ(ZrnHookHasWindowSource(), 1) << ZrnHookWindowSourceText();
    }

    // The next `count` messages, as the enforcer's event loop would take them;
    // fewer when they do not come within 5 s.
    std::vector<ZrnHookMessage> nextMessages(size_t count)
    {
        std::vector<ZrnHookMessage> taken;
        while (taken.size() < count && readableWithin(fd, 5000)) {
            ZrnHookMessage messages[8];
            const int n = ZrnHookGetMessages(messages, 8);
            taken.insert(taken.end(), messages, messages + n);
        }
        return taken;
    }

    std::vector<Notification> next(size_t count)
    {
        std::vector<Notification> notifications;
        for (const ZrnHookMessage& message : nextMessages(count)) {
            EXPECT_EQ(message.message, ZRNHOOK_APPNOTIFY);
            notifications.emplace_back(message.wParam, message.lParam);
        }
        return notifications;
    }

    int fd = -1;
};

TEST_F(ZrnHookTest, WithoutAReaderNothingIsWatched)
{
    SetKeyHook(kMainWindow);
    EXPECT_EQ(ZrnHookHasWindowSource(), 0);
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("ZrnHookNotifyFd"), std::string::npos);
}

TEST_F(ZrnHookTest, MappedChildrenOfTheRootAppearAndGoAwayWithoutAWindowManager)
{
    const auto before = startClient();
    startHook();
    EXPECT_STREQ(ZrnHookWindowSourceText(),
                 ("X display " + server->display() + ", mapped children of the root window").c_str());
    const auto menu = startClient({"--override-redirect", "1"});
    const auto hidden = startClient({"--unmapped", "1"});
    const auto two = startClient({"--windows", "2"});
    const unsigned long a = two->windows()[0], b = two->windows()[1];

    // Neither the window that was there before, nor the hidden window; the
    // menu is shown, no top-level window.
    const std::vector<ZrnHookMessage> created = nextMessages(3);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].receiver, kMainWindow);
    std::vector<Notification> notifications;
    for (const ZrnHookMessage& message : created)
        notifications.emplace_back(message.wParam, message.lParam);
    EXPECT_EQ(notifications,
              (std::vector<Notification>{{menu->window(), kShownUnmanaged}, {a, kCreated}, {b, kCreated}}));

    ASSERT_TRUE(two->command("unmap"));
    EXPECT_EQ(next(2), (std::vector<Notification>{{a, kDestroyed}, {b, kDestroyed}}));
    ASSERT_TRUE(hidden->command("map"));
    EXPECT_EQ(next(1), (std::vector<Notification>{{hidden->window(), kCreated}}));
    // Destroying an unmapped window reports nothing more; the window that was
    // there before the hook is reported when it goes away.
    ASSERT_TRUE(two->command("destroy"));
    ASSERT_TRUE(before->command("destroy"));
    EXPECT_EQ(next(1), (std::vector<Notification>{{before->window(), kDestroyed}}));
}

TEST_F(ZrnHookTest, ChangesOfTheWindowManagersClientListAreReported)
{
    const auto x = connect();
    ASSERT_TRUE(x);
    TestWindowManager manager(*x);
    const auto first = startClient({"--windows", "2"});
    const auto second = startClient();
    const auto unlisted = startClient();
    const uint32_t a1 = first->windows()[0], a2 = first->windows()[1], b = second->window();
    manager.setClientList({a1});

    startHook();
    EXPECT_STREQ(ZrnHookWindowSourceText(),
                 ("X display " + server->display() + ", window manager's client list").c_str());
    manager.setClientList({a1, b, a2});
    EXPECT_EQ(next(2), (std::vector<Notification>{{b, kCreated}, {a2, kCreated}}));
    manager.setClientList({b});
    EXPECT_EQ(next(2), (std::vector<Notification>{{a1, kDestroyed}, {a2, kDestroyed}}));
    // A mapped window the manager does not list is no top-level window, but
    // an override-redirect one is shown each time.
    ASSERT_TRUE(unlisted->command("unmap"));
    const auto cover = startClient({"--override-redirect", "1", "--unmapped", "1"});
    ASSERT_TRUE(cover->command("map"));
    ASSERT_TRUE(cover->command("unmap"));
    ASSERT_TRUE(cover->command("map"));
    manager.setClientList({});
    EXPECT_EQ(next(3),
              (std::vector<Notification>{
                  {cover->window(), kShownUnmanaged}, {cover->window(), kShownUnmanaged}, {b, kDestroyed}}));
}

// Any program can set the manager's properties; without the root's
// redirection it manages nothing, and the windows are still the root's.
TEST_F(ZrnHookTest, AClaimToBeTheWindowManagerChangesNothing)
{
    startHook();
    const auto claimer = startClient({"--claim-wm", "1"});
    const auto later = startClient();
    EXPECT_EQ(next(2), (std::vector<Notification>{{claimer->window(), kCreated}, {later->window(), kCreated}}));
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("mapped children"), std::string::npos);
}

// While a manager manages, clearing its check on the root (one xprop of the
// child's) must not make the watch follow the root's children: those would
// be the manager's frames.
TEST_F(ZrnHookTest, ClearingTheManagersCheckChangesNothingWhileItManages)
{
    const auto x = connect();
    ASSERT_TRUE(x);
    TestWindowManager manager(*x);
    startHook();
    const uint32_t none = XCB_WINDOW_NONE;
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, x->root(), x->atom(x11::Atom::NetSupportingWmCheck),
                        XCB_ATOM_WINDOW, 32, 1, &none);
    const auto later = startClient();
    manager.setClientList({later->window()});
    EXPECT_EQ(next(1), (std::vector<Notification>{{later->window(), kCreated}}));
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("client list"), std::string::npos);
}

TEST_F(ZrnHookTest, AWindowManagerThatEndsOrStartsChangesTheSource)
{
    const auto x = connect();
    ASSERT_TRUE(x);
    auto manager = std::make_unique<TestWindowManager>(*x);
    const auto listed = startClient();
    manager->setClientList({listed->window()});
    startHook();
    const auto unlisted = startClient();

    // Without the manager the mapped children count: the one it did not list appears.
    manager->end();
    EXPECT_EQ(next(1), (std::vector<Notification>{{unlisted->window(), kCreated}}));
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("mapped children"), std::string::npos);

    // A new manager lists only one of them: the other is no longer a top-level window.
    manager = std::make_unique<TestWindowManager>(*x);
    manager->setClientList({unlisted->window()});
    EXPECT_EQ(next(1), (std::vector<Notification>{{listed->window(), kDestroyed}}));
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("client list"), std::string::npos);
}

TEST_F(ZrnHookTest, RemovingTheHookDeliversWhatHappenedBeforeAndWatchesNoMore)
{
    startHook();
    const auto early = startClient();
    ASSERT_TRUE(readableWithin(fd, 5000));
    DelKeyHook();
    EXPECT_EQ(ZrnHookHasWindowSource(), 0);
    EXPECT_EQ(ZrnHookWindow(), 0u);
    EXPECT_EQ(next(1), (std::vector<Notification>{{early->window(), kCreated}}));

    // Changes while the hook is away are not reported; a new SetKeyHook starts afresh.
    const auto whileAway = startClient();
    startHook();
    const auto late = startClient();
    EXPECT_EQ(next(1), (std::vector<Notification>{{late->window(), kCreated}}));
}

TEST_F(ZrnHookTest, ASecondSetKeyHookKeepsTheWatchAndAddressesTheNewReceiver)
{
    startHook(0x100);
    const auto client = startClient();
    ASSERT_TRUE(readableWithin(fd, 5000));
    EXPECT_EQ(SetKeyHook(0x200), 1);
    const std::vector<ZrnHookMessage> messages = nextMessages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].wParam, client->window());
    EXPECT_EQ(messages[0].receiver, 0x200u);
    EXPECT_EQ(ZrnHookSetCalls(), 2);
}

TEST_F(ZrnHookTest, MessagesBeyondTheCapacityWaitForTheNextCall)
{
    startHook();
    const auto client = startClient({"--windows", "3"});
    ASSERT_TRUE(readableWithin(fd, 5000));
    ZrnHookMessage messages[8];
    ASSERT_EQ(ZrnHookGetMessages(messages, 1), 1);
    EXPECT_EQ(messages[0].wParam, client->windows()[0]);
    EXPECT_TRUE(readableWithin(fd, 0)) << "the descriptor stays readable while messages wait";
    ASSERT_EQ(ZrnHookGetMessages(messages, 8), 2);
    EXPECT_EQ(messages[1].wParam, client->windows()[2]);
    EXPECT_FALSE(readableWithin(fd, 0));
}

TEST_F(ZrnHookTest, ADisplayThatGoesAwayEndsTheWatch)
{
    startHook();
    server->stop();
    ASSERT_TRUE(readableWithin(fd, 5000));
    ZrnHookMessage message{};
    EXPECT_EQ(ZrnHookGetMessages(&message, 1), 0);
    EXPECT_EQ(ZrnHookHasWindowSource(), 0);
    EXPECT_NE(std::string(ZrnHookWindowSourceText()).find("lost the connection"), std::string::npos);
    EXPECT_FALSE(readableWithin(fd, 0));
}

}  // namespace
}  // namespace keldrin::test

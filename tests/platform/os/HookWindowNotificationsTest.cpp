#include "platform/os/HookWindowNotifications.h"
#include "platform/hook/ZrnHook.h"
#include "tests/platform/x11/EventLoopWait.h"
#include "tests/platform/x11/XvfbTest.h"

#include <cstdlib>

namespace keldrin::test {
namespace {

using Notification = std::pair<quintptr, qintptr>;

class HookWindowNotificationsTest : public XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        if (!server)
            return;
        ::setenv("DISPLAY", server->display().c_str(), 1);
        QObject::connect(&notifications, &WindowNotifications::appNotify,
                         [this](quintptr window, qintptr lParam) { received.emplace_back(window, lParam); });
    }

    bool receivedCount(size_t count)
    {
        return waitUntil([&] { return received.size() >= count; }, 5000);
    }

    HookWindowNotifications notifications;
    std::vector<Notification> received;
};

TEST_F(HookWindowNotificationsTest, DeliversAppNotifyFromTheEventLoop)
{
    notifications.start(0x42);
    ASSERT_TRUE(notifications.hasWindowSource()) << notifications.windowSourceText().toStdString();
    const auto client = startClient();
    ASSERT_TRUE(receivedCount(1));
    ASSERT_TRUE(client->command("destroy"));
    ASSERT_TRUE(receivedCount(2));
    EXPECT_EQ(received,
              (std::vector<Notification>{{client->window(), WindowNotifications::kWindowCreated},
                                         {client->window(), WindowNotifications::kWindowDestroyed}}));
    notifications.stop();
    EXPECT_FALSE(notifications.hasWindowSource());
}

// The enforcer's hook link calls SetKeyHook itself at every policy load.
TEST_F(HookWindowNotificationsTest, DeliversAlsoWhenTheHookIsInstalledDirectly)
{
    SetKeyHook(0x42);
    const auto client = startClient();
    ASSERT_TRUE(receivedCount(1));
    EXPECT_EQ(received.front(), Notification(client->window(), WindowNotifications::kWindowCreated));
    DelKeyHook();
}

TEST(HookWindowNotificationsWithoutDisplayTest, SaysWhyThereIsNoWindowSource)
{
    ::unsetenv("DISPLAY");
    HookWindowNotifications notifications;
    notifications.start(0x42);
    EXPECT_FALSE(notifications.hasWindowSource());
    EXPECT_EQ(notifications.windowSourceText(), QStringLiteral("no X display: DISPLAY is not set"));
}

}  // namespace
}  // namespace keldrin::test

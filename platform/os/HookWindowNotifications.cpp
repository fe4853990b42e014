/*
 * Turns the messages of the hook library into Qt signals. The constructor watches the library's
 * notification descriptor with a socket notifier that lives as long as this object. Each time it
 * becomes readable, deliverPending drains the queued messages and emits appNotify for the matching
 * ones. start, stop and the window-source queries pass straight through to the library.
 */
#include "platform/os/HookWindowNotifications.h"

#include "platform/hook/ZrnHook.h"

#include <QSocketNotifier>

#include <array>

namespace keldrin {

HookWindowNotifications::HookWindowNotifications(QObject* parent) : WindowNotifications(parent)
{
    const int fd = ZrnHookNotifyFd();
    // Without a descriptor no notifier is created, and appNotify is never emitted by this object.
    if (fd < 0)
        return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HookWindowNotifications::deliverPending);
}

HookWindowNotifications::~HookWindowNotifications() = default;

void HookWindowNotifications::start(quintptr receiver)
{
    SetKeyHook(static_cast<unsigned long>(receiver));
}

void HookWindowNotifications::stop()
{
    DelKeyHook();
}

bool HookWindowNotifications::hasWindowSource() const
{
    return ZrnHookHasWindowSource() != 0;
}

QString HookWindowNotifications::windowSourceText() const
{
    return QString::fromLocal8Bit(ZrnHookWindowSourceText());
}

void HookWindowNotifications::deliverPending()
{
    std::array<ZrnHookMessage, 64> messages{};
    int taken = 0;
    // A full batch may mean more messages are waiting, so the loop reads again; for example, 130
    // queued messages come as 64, 64 and then 2, which ends the loop.
    do {
        taken = ZrnHookGetMessages(messages.data(), static_cast<int>(messages.size()));
        for (int i = 0; i < taken; ++i) {
            // Messages of any other kind are read and dropped.
            if (messages[i].message == kAppNotify)
                emit appNotify(messages[i].wParam, messages[i].lParam);
        }
    } while (taken == static_cast<int>(messages.size()));
}

}  // namespace keldrin

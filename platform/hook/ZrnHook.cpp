#include "platform/hook/ZrnHook.h"

#include "platform/x11/TopLevelWatcher.h"
#include "platform/x11/XcbConnection.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The library's state lives in this process: the enforcer that loaded it.
namespace {

using keldrin::x11::TopLevelChange;
using keldrin::x11::TopLevelWatcher;
using keldrin::x11::XcbConnection;

long lParamOf(TopLevelChange::Kind kind)
{
    switch (kind) {
    case TopLevelChange::Kind::Appeared:
        return ZRNHOOK_WINDOW_CREATED;
    case TopLevelChange::Kind::WentAway:
        return ZRNHOOK_WINDOW_DESTROYED;
    case TopLevelChange::Kind::OverrideRedirectShown:
        return ZRNHOOK_WINDOW_SHOWN_UNMANAGED;
    }
    return 0;
}

class Hook {
public:
    ~Hook()
    {
        stopWatching();
        if (wake_ >= 0)
            ::close(wake_);
        if (epoll_ >= 0)
            ::close(epoll_);
    }

    int set(unsigned long window)
    {
        ++setCalls_;
        receiver_ = window;
        if (x_ && x_->broken())
            stopWatching();
        if (!x_)
            startWatching();
        return 1;
    }

    void del()
    {
        ++delCalls_;
        if (x_) {
            readEvents();
            stopWatching();
            problem_ = "not watching: the hook was removed";
        }
        receiver_ = 0;
        signalWaiting();
    }

    int notifyFd()
    {
        if (epoll_ >= 0)
            return epoll_;
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll_ < 0 || wake_ < 0 || !addToEpoll(wake_)) {
            if (wake_ >= 0)
                ::close(wake_);
            if (epoll_ >= 0)
                ::close(epoll_);
            epoll_ = wake_ = -1;
        }
        return epoll_;
    }

    int take(ZrnHookMessage* messages, int capacity)
    {
        if (wake_ >= 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        }
        if (x_)
            readEvents();
        if (x_ && x_->broken()) {
            problem_ = "not watching: lost the connection to X display " + x_->displayName();
            stopWatching();
        }
        int moved = 0;
        while (moved < capacity && !queue_.empty()) {
            messages[moved++] = queue_.front();
            queue_.pop_front();
        }
        signalWaiting();
        return moved;
    }

    bool hasWindowSource() const { return x_ && !x_->broken(); }

    const char* sourceText()
    {
        if (!hasWindowSource())
            return problem_.c_str();
        text_ = "X display " + x_->displayName() + ", "
            + (watcher_->followsClientList() ? "window manager's client list" : "mapped children of the root window");
        return text_.c_str();
    }

    unsigned long receiver() const { return receiver_; }
    int setCalls() const { return setCalls_; }
    int delCalls() const { return delCalls_; }

private:
    void startWatching()
    {
        // Without a reader, the display's events would pile up in the X server.
        if (epoll_ < 0) {
            problem_ = "not watching: nobody reads the notifications (ZrnHookNotifyFd was not called)";
            return;
        }
        std::string error;
        std::unique_ptr<XcbConnection> x = XcbConnection::open(nullptr, error);
        if (!x) {
            problem_ = error;
            return;
        }
        if (!addToEpoll(x->fileDescriptor())) {
            problem_ = "not watching: cannot watch the connection to X display " + x->displayName();
            return;
        }
        watcher_ = std::make_unique<TopLevelWatcher>(*x);
        x_ = std::move(x);
    }

    void stopWatching()
    {
        if (!x_)
            return;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, x_->fileDescriptor(), nullptr);
        watcher_.reset();
        x_.reset();
    }

    void readEvents()
    {
        changes_.clear();
        watcher_->processPendingEvents(changes_);
        for (const TopLevelChange& change : changes_)
            queue_.push_back({receiver_, ZRNHOOK_APPNOTIFY, change.window, lParamOf(change.kind)});
    }

    bool addToEpoll(int fd)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
    }

    // Keeps the descriptor readable while messages wait to be taken.
    void signalWaiting()
    {
        if (queue_.empty() || wake_ < 0)
            return;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    int epoll_ = -1;
    int wake_ = -1;
    std::unique_ptr<XcbConnection> x_;
    std::unique_ptr<TopLevelWatcher> watcher_;
    std::vector<TopLevelChange> changes_;
    std::deque<ZrnHookMessage> queue_;
    unsigned long receiver_ = 0;
    std::string problem_ = "not watching: SetKeyHook was not called";
    std::string text_;
    int setCalls_ = 0;
    int delCalls_ = 0;
};

Hook& hook()
{
    static Hook instance;
    return instance;
}

}  // namespace

extern "C" int SetKeyHook(unsigned long window)
{
    return hook().set(window);
}

extern "C" void DelKeyHook(void)
{
    hook().del();
}

extern "C" int ZrnHookNotifyFd(void)
{
    return hook().notifyFd();
}

extern "C" int ZrnHookGetMessages(ZrnHookMessage* messages, int capacity)
{
    return messages && capacity > 0 ? hook().take(messages, capacity) : 0;
}

extern "C" int ZrnHookHasWindowSource(void)
{
    return hook().hasWindowSource() ? 1 : 0;
}

extern "C" const char* ZrnHookWindowSourceText(void)
{
    return hook().sourceText();
}

extern "C" unsigned long ZrnHookWindow(void)
{
    return hook().receiver();
}

extern "C" int ZrnHookSetCalls(void)
{
    return hook().setCalls();
}

extern "C" int ZrnHookDelCalls(void)
{
    return hook().delCalls();
}

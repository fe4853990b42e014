#pragma once

#include "platform/os/WindowNotifications.h"

class QSocketNotifier;

namespace keldrin {

// The notifications of libZRNHOOK.so. A socket notifier watches the library's
// notification descriptor for the whole life of this object and delivers every
// message the library posts, whoever started the watch: start() and stop() are
// SetKeyHook and DelKeyHook, which the enforcer's hook link also calls at every
// policy load. The library is one per process, so is this object.
class HookWindowNotifications final : public WindowNotifications {
    Q_OBJECT

public:
    explicit HookWindowNotifications(QObject* parent = nullptr);
    ~HookWindowNotifications() override;

    void start(quintptr receiver) override;
    void stop() override;
    bool hasWindowSource() const override;
    QString windowSourceText() const override;

private:
    void deliverPending();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace keldrin

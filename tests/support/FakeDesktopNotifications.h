/*
 * Keeps each notification as one "summary: body" string in shown, in call order, so a test
 * compares plain text.
 */
#pragma once

#include "platform/os/DesktopNotifications.h"

#include <QStringList>

namespace keldrin::test {

// Notifications recorded as "summary: body".
class FakeDesktopNotifications final : public DesktopNotifications {
public:
    void notify(const QString& summary, const QString& body) override { shown.append(summary + ": " + body); }

    QStringList shown;
};

}  // namespace keldrin::test

#pragma once

#include "platform/os/Bitmap24.h"
#include "platform/os/ScreenCapture.h"

#include <QRect>

#include <memory>
#include <optional>

namespace keldrin {

namespace x11 {
class XcbConnection;
}

// Screenshots of an X display: the primary screen's area of the root window,
// read with GetImage in bands of about 1 MiB (so the copy from the server never
// needs a second full-size buffer) and turned into a true-colour bitmap. Any
// true-colour or direct-colour screen depth is read; palette screens are not.
class LinuxScreenCapture final : public ScreenCapture {
public:
    // `display`: the connection to capture from (nullptr: no display).
    explicit LinuxScreenCapture(std::shared_ptr<const x11::XcbConnection> display);
    ~LinuxScreenCapture() override;

    bool saveScreenshot(const QString& filePath, QString& error) override;

    // The area of the root window that the primary screen shows: the RandR
    // primary output's CRTC; where none is set, the first output that shows
    // something (the screen Qt calls primary); without RandR, the whole root
    // window. Empty without a display.
    QRect primaryScreenArea() const;
    // The picture of `area` (within the root window); nullopt with the reason
    // in `error` when it cannot be taken.
    std::optional<Bitmap24> capture(const QRect& area, QString& error) const;

private:
    std::shared_ptr<const x11::XcbConnection> x_;
};

}  // namespace keldrin

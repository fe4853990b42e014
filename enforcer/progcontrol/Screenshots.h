#pragma once

#include "enforcer/progcontrol/ProgramControlContext.h"
#include "platform/DateTime.h"

#include <QString>

namespace keldrin::enforcer {

// Pictures of the user's screen at the profile's period (one minute at the
// least): at every tick of the screenshot timer, when MakeScreen is on and this
// is the active user, a BMP of the primary screen at
// ScreenPath/<account>/<dd.MM.yyyy hh-mm>.bmp. Only the account's folder is
// created; the base folder must exist. No picture is taken while the file system
// of ScreenPath has less room than kMinimumRoomPercent of its size or
// kMinimumRoomBytes, whichever is less (the pictures must not fill the disk).
// A picture that cannot be taken or saved, or is not taken for want of room,
// is reported once, until one is saved again. Main thread only.
class Screenshots {
public:
    // The file name's date pattern: two-digit day, month, four-digit year,
    // hour on the 24-hour clock and minutes ("09.12.2026 15-04").
    static inline const QString kNamePattern = QStringLiteral("dd.MM.yyyy hh-mm");
    static constexpr int kMinimumRoomPercent = 5;
    static constexpr quint64 kMinimumRoomBytes = 500'000'000;

    explicit Screenshots(const ProgramControlContext& context);

    // The handler of ScreenShotTimer: one picture per tick.
    void ScreenShotTimerTimer();

    // The picture file of `account` taken at `at` below `screenPath`.
    static QString screenshotPath(const QString& screenPath, const QString& account, const DateTime& at);
    // Whether a file system of `total` bytes with `available` bytes left has room for pictures.
    static bool roomForPictures(quint64 total, quint64 available);

private:
    void reportFailure(const QString& text);

    ProgramControlContext context_;
    bool failing_ = false;  // a failure was reported and nothing was saved since
};

}  // namespace keldrin::enforcer

#pragma once

#include <QString>

namespace keldrin {

// Pictures of the user's screen. Main thread only; the capture and the save
// run within the call.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Saves a picture of the primary screen, the size of that screen, as a
    // 24-bit BMP file at `filePath` (the folder must exist), replacing a file of
    // that name. Returns false with the reason in `error` when there is no
    // display, the capture fails or the file cannot be written; nothing is
    // written then.
    virtual bool saveScreenshot(const QString& filePath, QString& error) = 0;
};

}  // namespace keldrin

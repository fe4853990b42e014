#pragma once

#include "platform/os/Bitmap24.h"
#include "platform/os/ScreenCapture.h"

#include <QStringList>

namespace keldrin::test {

// A screen of the size the test sets, saved as a real (black) BMP file, or a
// failure with the text the test sets.
class FakeScreenCapture final : public ScreenCapture {
public:
    bool saveScreenshot(const QString& filePath, QString& error) override
    {
        requests.append(filePath);
        if (!failure.isEmpty()) {
            error = failure;
            return false;
        }
        return Bitmap24(width, height).save(filePath, error);
    }

    int width = 4;
    int height = 3;
    QString failure;
    QStringList requests;
};

}  // namespace keldrin::test

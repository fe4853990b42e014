#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace keldrin {

// A true-colour picture kept the way a BMP file holds it (24 bits per pixel,
// blue-green-red, rows from the bottom up, each padded to 4 bytes), so saving
// writes the pixels as they are.
class Bitmap24 {
public:
    // A black picture; a size below 1 counts as 0.
    Bitmap24(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Row `y` (0 is the top): width() pixels of three bytes, blue, green, red.
    uint8_t* row(int y) { return data_.data() + rowOffset(y); }
    const uint8_t* row(int y) const { return data_.data() + rowOffset(y); }

    // Writes the picture as a BMP file (BITMAPINFOHEADER, uncompressed) to
    // `path` with mode 0644, replacing whatever stood at that name as a whole
    // (written aside, then renamed; a link there is replaced, never followed).
    // The folder must be the writer's own or root's, not a link. Returns false
    // with the reason in `error` when the file cannot be written (a missing or
    // foreign folder, no rights, a full disk).
    bool save(const QString& path, QString& error) const;

private:
    size_t rowOffset(int y) const { return static_cast<size_t>(height_ - 1 - y) * stride_; }

    int width_;
    int height_;
    size_t stride_;
    std::vector<uint8_t> data_;
};

}  // namespace keldrin

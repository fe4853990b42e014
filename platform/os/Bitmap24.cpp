#include "platform/os/Bitmap24.h"

#include "platform/os/SharedFolder.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace keldrin {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr int32_t kPixelsPerMetre = 2835;  // 72 dots per inch

template <typename T>
void put(uint8_t*& at, T value)
{
    qToLittleEndian<T>(value, at);
    at += sizeof(T);
}

}  // namespace

Bitmap24::Bitmap24(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_((static_cast<size_t>(width_) * 3 + 3) & ~size_t{3}),
      data_(stride_ * static_cast<size_t>(height_), 0)
{}

bool Bitmap24::save(const QString& path, QString& error) const
{
    std::array<uint8_t, kFileHeaderSize + kInfoHeaderSize> header{};
    uint8_t* at = header.data();
    put<uint8_t>(at, 'B');
    put<uint8_t>(at, 'M');
    put<uint32_t>(at, static_cast<uint32_t>(header.size() + data_.size()));
    put<uint32_t>(at, 0);  // reserved
    put<uint32_t>(at, static_cast<uint32_t>(header.size()));
    put<uint32_t>(at, kInfoHeaderSize);
    put<int32_t>(at, width_);
    put<int32_t>(at, height_);  // positive: bottom-up rows
    put<uint16_t>(at, 1);  // planes
    put<uint16_t>(at, 24);  // bits per pixel
    put<uint32_t>(at, 0);  // BI_RGB
    put<uint32_t>(at, static_cast<uint32_t>(data_.size()));
    put<int32_t>(at, kPixelsPerMetre);
    put<int32_t>(at, kPixelsPerMetre);
    put<uint32_t>(at, 0);  // colours used
    put<uint32_t>(at, 0);  // important colours

    // Written beside the file and renamed over it, never through a link: the
    // screenshot folder may lie where other accounts can write.
    const QFileInfo file(path);
    try {
        SharedFolder(file.absolutePath())
            .replaceFile(file.fileName(),
                         {QByteArrayView(reinterpret_cast<const char*>(header.data()), qsizetype(header.size())),
                          QByteArrayView(reinterpret_cast<const char*>(data_.data()), qsizetype(data_.size()))},
                         0644);
    } catch (const SharedFolderError& failure) {
        error = QString::fromStdString(failure.what());
        return false;
    }
    return true;
}

}  // namespace keldrin

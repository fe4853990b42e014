/*
 * Reads the X root window into a 24-bit bitmap. primaryScreenArea picks a rectangle: the CRTC of
 * the primary RandR 1.3 output, or else the whole root window. capture learns the pixel layout of
 * the root depth, fetches the area with GetImage band by band and converts each row to three bytes
 * per pixel. saveScreenshot chains the two and saves the result. With a missing or broken
 * connection, each method gives up.
 */
#include "platform/os/LinuxScreenCapture.h"

#include "platform/x11/XcbConnection.h"

#include <xcb/randr.h>

#include <bit>
#include <vector>

namespace keldrin {

namespace {

using x11::XcbPointer;

// This is the upper size of one GetImage reply. Rows are fetched in bands of about this many
// bytes, with at least one row in each band.
constexpr size_t kBandBytes = 1 << 20;

// How the server lays out the pixels of the root window's depth.
struct PixelFormat {
    int bitsPerPixel = 0;
    int scanlinePad = 0;
    bool lsbFirst = true;
    uint32_t masks[3] = {};  // red, green, blue

    // This means 32 bits, LSB first, with red in bits 16..23, green in 8..15 and blue in 0..7. In
    // memory each pixel is then blue, green, red, unused, which is already the target's order, so
    // rows are copied without masks.
    bool isPlainBgrx() const
    {
        return bitsPerPixel == 32 && lsbFirst && masks[0] == 0xff0000 && masks[1] == 0xff00 && masks[2] == 0xff;
    }
};

// Bits per pixel and scanline pad come from the server's pixmap format for the root depth. The
// channel masks come from the root visual, and only true-colour and direct-colour visuals set
// them.
std::optional<PixelFormat> pixelFormatOf(const x11::XcbConnection& x, QString& error)
{
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    const xcb_screen_t* screen = x.screen();
    PixelFormat format;
    format.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            format.bitsPerPixel = it.data->bits_per_pixel;
            format.scanlinePad = it.data->scanline_pad;
        }
    }
    for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id != screen->root_visual)
                continue;
            if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                || visual.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
                format.masks[0] = visual.data->red_mask;
                format.masks[1] = visual.data->green_mask;
                format.masks[2] = visual.data->blue_mask;
            }
        }
    }
    // Masks must be nonzero: channel shifts by the mask's trailing zeros and divides by its
    // maximum, so a zero mask cannot be scaled.
    const bool supported = (format.bitsPerPixel == 8 || format.bitsPerPixel == 16 || format.bitsPerPixel == 24
                            || format.bitsPerPixel == 32)
        && format.scanlinePad % 8 == 0 && format.masks[0] && format.masks[1] && format.masks[2];
    if (!supported) {
        error =
            QStringLiteral("cannot capture the screen: depth %1 is not a true-colour format").arg(screen->root_depth);
        return std::nullopt;
    }
    return format;
}

// Builds a pixel from `bytes` bytes in the server's byte order. The bytes 0x34, 0x12 give 0x1234
// when LSB first and 0x3412 when MSB first.
uint32_t readPixel(const uint8_t* at, int bytes, bool lsbFirst)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = lsbFirst ? 8 * i : 8 * (bytes - 1 - i);
        value |= static_cast<uint32_t>(at[i]) << shift;
    }
    return value;
}

// The channel under `mask` of `pixel`, scaled to 0..255.
uint8_t channel(uint32_t pixel, uint32_t mask)
{
    // Example: the 16-bit red mask 0xf800 gives shift 11 and maximum 31, so a field of 31 becomes
    // 255 and 16 becomes 131. The mask 0xff0000 keeps the value as it is.
    const int shift = std::countr_zero(mask);
    const uint32_t maximum = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

// Writes three bytes per pixel: blue, green, red. This is the same order as the fast path, which
// copies the first three bytes of each 4-byte pixel.
void convertRow(const uint8_t* source, const PixelFormat& format, int width, uint8_t* target)
{
    if (format.isPlainBgrx()) {
        for (int x = 0; x < width; ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        return;
    }
    const int bytes = format.bitsPerPixel / 8;
    for (int x = 0; x < width; ++x, source += bytes, target += 3) {
        const uint32_t pixel = readPixel(source, bytes, format.lsbFirst);
        target[0] = channel(pixel, format.masks[2]);
        target[1] = channel(pixel, format.masks[1]);
        target[2] = channel(pixel, format.masks[0]);
    }
}

// Gives the rectangle of the CRTC driving `output`. It is nullopt when a request fails, the output
// has no CRTC, or the CRTC has no size.
std::optional<QRect> crtcArea(const x11::XcbConnection& x, xcb_randr_output_t output)
{
    xcb_connection_t* c = x.get();
    XcbPointer<xcb_randr_get_output_info_reply_t> info(
        xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), nullptr));
    if (!info || info->crtc == XCB_NONE)
        return std::nullopt;
    XcbPointer<xcb_randr_get_crtc_info_reply_t> crtc(
        xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), nullptr));
    if (!crtc || crtc->width == 0 || crtc->height == 0)
        return std::nullopt;
    return QRect(crtc->x, crtc->y, crtc->width, crtc->height);
}

// The primary-output and current-screen-resources requests used below need RandR 1.3, so without
// it the whole root window is taken.
bool serverHasRandr13(const x11::XcbConnection& x)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(x.get(), &xcb_randr_id);
    if (!extension || !extension->present)
        return false;
    XcbPointer<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(x.get(), xcb_randr_query_version(x.get(), 1, 3), nullptr));
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 3));
}

}  // namespace

LinuxScreenCapture::LinuxScreenCapture(std::shared_ptr<const x11::XcbConnection> display) : x_(std::move(display)) {}

LinuxScreenCapture::~LinuxScreenCapture() = default;

QRect LinuxScreenCapture::primaryScreenArea() const
{
    if (!x_ || x_->broken())
        return {};
    const QRect root(0, 0, x_->screen()->width_in_pixels, x_->screen()->height_in_pixels);
    if (!serverHasRandr13(*x_))
        return root;
    xcb_connection_t* c = x_->get();
    // The primary output comes first, then every output in server order. The primary may appear
    // twice, which only repeats one check.
    std::vector<xcb_randr_output_t> outputs;
    XcbPointer<xcb_randr_get_output_primary_reply_t> primary(
        xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, x_->root()), nullptr));
    if (primary && primary->output != XCB_NONE)
        outputs.push_back(primary->output);
    XcbPointer<xcb_randr_get_screen_resources_current_reply_t> resources(xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, x_->root()), nullptr));
    if (resources) {
        const xcb_randr_output_t* all = xcb_randr_get_screen_resources_current_outputs(resources.get());
        outputs.insert(outputs.end(), all,
                       all + xcb_randr_get_screen_resources_current_outputs_length(resources.get()));
    }
    for (xcb_randr_output_t output : outputs) {
        if (const std::optional<QRect> area = crtcArea(*x_, output)) {
            // Clipped to the root window, so the capture never asks for pixels outside it; a CRTC
            // wholly outside the root is skipped.
            const QRect shown = area->intersected(root);
            if (!shown.isEmpty())
                return shown;
        }
    }
    return root;
}

std::optional<Bitmap24> LinuxScreenCapture::capture(const QRect& area, QString& error) const
{
    if (!x_ || x_->broken()) {
        error = QStringLiteral("cannot capture the screen: no X display");
        return std::nullopt;
    }
    const std::optional<PixelFormat> format = pixelFormatOf(*x_, error);
    if (!format)
        return std::nullopt;
    x_->discardEvents();
    Bitmap24 bitmap(area.width(), area.height());
    // Bytes per row as the server pads them: bits rounded up to the scanline pad. Example: width
    // 1001 at 24 bits with pad 32 is 24024 bits, 751 pad units, 3004 bytes, one more than 1001*3.
    const size_t stride = (static_cast<size_t>(area.width()) * format->bitsPerPixel + format->scanlinePad - 1)
        / format->scanlinePad * (format->scanlinePad / 8);
    // A band holds at least one row, however wide. At 1920 pixels and 32 bits a row is 7680 bytes,
    // so one request fetches 136 rows.
    const int bandRows = static_cast<int>(std::max<size_t>(1, kBandBytes / std::max<size_t>(stride, 1)));
    xcb_connection_t* c = x_->get();
    for (int top = 0; top < area.height(); top += bandRows) {
        const int rows = std::min(bandRows, area.height() - top);
        XcbPointer<xcb_get_image_reply_t> image(
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_->root(), static_cast<int16_t>(area.x()),
                                              static_cast<int16_t>(area.y() + top), static_cast<uint16_t>(area.width()),
                                              static_cast<uint16_t>(rows), ~0u),
                                nullptr));
        // A missing or short reply fails the whole capture instead of converting past the end of
        // the received data.
        if (!image || static_cast<size_t>(xcb_get_image_data_length(image.get())) < stride * rows) {
            error = QStringLiteral("cannot capture the screen: the X server sent no picture of %1x%2+%3+%4")
                        .arg(area.width())
                        .arg(area.height())
                        .arg(area.x())
                        .arg(area.y());
            return std::nullopt;
        }
        const uint8_t* data = xcb_get_image_data(image.get());
        for (int y = 0; y < rows; ++y)
            convertRow(data + stride * y, *format, area.width(), bitmap.row(top + y));
    }
    return bitmap;
}

bool LinuxScreenCapture::saveScreenshot(const QString& filePath, QString& error)
{
    const QRect area = primaryScreenArea();
    if (area.isEmpty()) {
        error = QStringLiteral("cannot capture the screen: no X display");
        return false;
    }
    const std::optional<Bitmap24> picture = capture(area, error);
    // Both steps write their reason to `error`; the file is saved only when a picture was taken.
    return picture && picture->save(filePath, error);
}

}  // namespace keldrin

/*
 * Joins the monitors' pictures into one bitmap that spans the whole layout and writes it to disk.
 * WriteSpannedComposite sizes a BmpCanvas to the layout, Paint draws each readable picture into
 * its monitor's area, and the finished file goes out under one of two alternating names. Pictures
 * are painted in list order, so where areas overlap the later one wins.
 */
#include "platform/linux/desktop/SpannedComposite.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/linux/base/AtomicFile.h"
#include "platform/linux/desktop/BmpReader.h"

namespace murello::linuxdesktop {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNames[] = {"spanned-a.bmp", "spanned-b.bmp"};
// Far beyond any real layout (eight 8K monitors); a bogus rectangle is refused, not allocated.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

// The composite as the bitmap file it becomes (24-bit, bottom-up, rows padded to four bytes), so that
// the pixels are held once.
class BmpCanvas {
  public:
    // Rows are rounded up to four bytes: a width of 5 needs 15 bytes and takes 16. The size must
    // be positive and checked beforehand; within kMaxPixels a row takes at most four bytes per
    // pixel, so the data size fits its 32-bit field.
    BmpCanvas(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), stride_((static_cast<std::size_t>(width) * 3 + 3) / 4 * 4) {
        // Zero filling makes uncovered areas black and leaves the header fields not set below at
        // zero.
        file_.assign(kHeader + stride_ * static_cast<std::size_t>(height), '\0');
        const auto put = [this](std::size_t at, std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                file_[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
            }
        };
        const auto dataSize = static_cast<std::uint32_t>(stride_ * static_cast<std::size_t>(height));
        file_[0] = 'B';
        file_[1] = 'M';
        put(2, static_cast<std::uint32_t>(kHeader) + dataSize, 4);
        put(10, kHeader, 4);
        put(14, 40, 4);
        put(18, static_cast<std::uint32_t>(width), 4);
        put(22, static_cast<std::uint32_t>(height), 4);
        put(26, 1, 2);
        put(28, 24, 2);
        put(34, dataSize, 4);
        put(38, 2835, 4);
        put(42, 2835, 4);
    }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::string& File() const { return file_; }

    // count pixels of rgb (RGB order) from (x, y) on.
    void PutRow(std::int32_t x, std::int32_t y, const std::uint8_t* rgb, std::size_t count) {
        // Row 0 is the top of the picture but the last in the file: with a height of 1080, y 0
        // lands in stored row 1079. Nothing is checked here, so the caller must clip to the canvas
        // first.
        char* out = file_.data() + kHeader + static_cast<std::size_t>(height_ - 1 - y) * stride_ +
                    static_cast<std::size_t>(x) * 3;
        for (std::size_t i = 0; i < count; ++i, rgb += 3, out += 3) {
            // Bitmap pixels are stored blue first, so red and blue change places.
            out[0] = static_cast<char>(rgb[2]);
            out[1] = static_cast<char>(rgb[1]);
            out[2] = static_cast<char>(rgb[0]);
        }
    }

  private:
    static constexpr std::size_t kHeader = 54;
    std::int32_t width_;
    std::int32_t height_;
    std::size_t stride_;
    std::string file_;
};

void Paint(BmpCanvas& out, const Rect& area, const RgbImage& picture, bool tiled) {
    // The part of the area inside the canvas; if it is empty, the loops below do not run.
    const std::int32_t x0 = std::max(0, area.left);
    const std::int32_t y0 = std::max(0, area.top);
    const std::int32_t x1 = std::min(out.Width(), area.right);
    const std::int32_t y1 = std::min(out.Height(), area.bottom);
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    // Centres the picture, in 64 bits so that the differences cannot overflow. An area 1920 wide
    // from 0 puts a 1000-pixel picture at 460; a 2560-pixel one starts at -320, so its first 320
    // columns are cut off.
    const std::int64_t left = area.left + (std::int64_t{area.right} - area.left - picture.width) / 2;
    const std::int64_t top = area.top + (std::int64_t{area.bottom} - area.top - picture.height) / 2;
    const auto source = [&picture](std::int64_t px, std::int64_t py) {
        return picture.rgb.data() + (static_cast<std::size_t>(py) * static_cast<std::size_t>(picture.width) +
                                     static_cast<std::size_t>(px)) *
                                        3;
    };
    for (std::int32_t y = y0; y < y1; ++y) {
        if (tiled) {
            // y is never above the area's top, so the remainder is not negative. Tiles are counted
            // from the area's own corner, even when that lies outside the canvas.
            const std::int64_t py = (y - area.top) % picture.height;
            for (std::int32_t x = x0; x < x1;) {
                const std::int64_t px = (x - area.left) % picture.width;
                // Copies up to the tile's right edge or the area's, whichever comes first: a
                // 100-pixel picture across 250 pixels gives runs of 100, 100 and 50.
                const std::int64_t run = std::min<std::int64_t>(picture.width - px, x1 - x);
                out.PutRow(x, y, source(px, py), static_cast<std::size_t>(run));
                x += static_cast<std::int32_t>(run);
            }
            continue;
        }
        const std::int64_t py = y - top;
        const std::int64_t from = std::max<std::int64_t>(x0, left);
        const std::int64_t to = std::min<std::int64_t>(x1, left + picture.width);
        if (py >= 0 && py < picture.height && to > from) {
            out.PutRow(static_cast<std::int32_t>(from), y, source(from - left, py),
                       static_cast<std::size_t>(to - from));
        }
    }
}

}  // namespace

std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, std::string& error) {
    if (pictures.empty()) {
        error = "no picture";
        return std::nullopt;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const auto& p : pictures) {
        // The canvas starts at (0, 0) and reaches the furthest right and bottom edges; two
        // monitors side by side, 1920 and 2560 wide, make it 4480 wide. Parts at negative
        // positions are clipped by Paint.
        width = std::max(width, p.area.right);
        height = std::max(height, p.area.bottom);
    }
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPixels) {
        error = "no usable screen layout";
        return std::nullopt;
    }
    BmpCanvas out(width, height);
    bool any = false;
    for (const auto& p : pictures) {
        RgbImage picture;
        std::string why;
        if (ReadBmpFile(p.path, picture, why)) {
            Paint(out, p.area, picture, tiled);
            any = true;
        } else {
            // An unreadable picture leaves its area unpainted and the others still count. error
            // can therefore be set even when a path is returned.
            error = why;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // Beside the wallpaper folder, where the rotation's own clean-up of that folder leaves it alone.
    const fs::path folder = fs::path(pictures.front().path).parent_path().parent_path();
    std::error_code ec;
    // Picks the name not in use, so the returned path differs from the previous composite's and
    // the old file stays intact until the new one is written.
    const bool firstShown = fs::exists(folder / kNames[0], ec);
    const fs::path target = folder / kNames[firstShown ? 1 : 0];
    const fs::path previous = folder / kNames[firstShown ? 0 : 1];
    if (!linux_base::WriteFileAtomically(target.string(), out.File(), 0600)) {
        error = "the composite could not be written in " + folder.string();
        return std::nullopt;
    }
    // Removed only after the write succeeded; a failure to remove it does not affect the result.
    fs::remove(previous, ec);
    return target.string();
}

}  // namespace murello::linuxdesktop

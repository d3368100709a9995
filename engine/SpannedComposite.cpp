#include "engine/SpannedComposite.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "ports/BmpHeader.h"
#include "ports/ByteOrder.h"
#include "ports/PathText.h"

namespace murello {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNames[] = {"spanned-a.bmp", "spanned-b.bmp"};
// Far beyond any real layout (eight 8K monitors); a bogus rectangle is refused, not allocated.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
constexpr std::int64_t kMaxPicturePixels = 100'000'000;
constexpr std::size_t kHeader = kBmp24HeaderSize;

std::size_t Stride(std::int64_t width) {
    return static_cast<std::size_t>((width * 3 + 3) / 4 * 4);
}

// The composite as the bitmap file it becomes (24-bit, bottom-up, rows padded to four bytes), so that
// the pixels are held once.
class BmpCanvas {
  public:
    BmpCanvas(std::int32_t width, std::int32_t height)
        : width_(width), height_(height), stride_(Stride(width)) {
        file_.assign(kHeader + stride_ * static_cast<std::size_t>(height), '\0');
        const auto header = Bmp24Header(width, height);
        std::copy(header.begin(), header.end(), file_.begin());
    }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::string& File() const { return file_; }
    // Pixel (x, y), top row 0, in the file's blue-green-red order.
    char* At(std::int32_t x, std::int32_t y) {
        return file_.data() + kHeader + static_cast<std::size_t>(height_ - 1 - y) * stride_ +
               static_cast<std::size_t>(x) * 3;
    }

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::size_t stride_;
    std::string file_;
};

// A 24-bit BI_RGB bitmap file read a row at a time.
class BmpRows {
  public:
    bool Open(const std::string& path, std::string& error) {
        in_.open(PathFromUtf8(path), std::ios::binary);
        std::array<std::uint8_t, kHeader> h{};
        if (!in_ || !in_.read(reinterpret_cast<char*>(h.data()), h.size())) {
            error = "cannot read " + path;
            return false;
        }
        const std::int64_t width = static_cast<std::int32_t>(ReadLe32(&h[18]));
        const std::int64_t rawHeight = static_cast<std::int32_t>(ReadLe32(&h[22]));
        if (h[0] != 'B' || h[1] != 'M' || ReadLe32(&h[14]) < 40 || ReadLe16(&h[26]) != 1 ||
            ReadLe16(&h[28]) != 24 || ReadLe32(&h[30]) != 0 || width <= 0 || rawHeight == 0 ||
            width * (rawHeight < 0 ? -rawHeight : rawHeight) > kMaxPicturePixels) {
            error = "not a 24-bit bitmap: " + path;
            return false;
        }
        width_ = static_cast<std::int32_t>(width);
        height_ = static_cast<std::int32_t>(rawHeight < 0 ? -rawHeight : rawHeight);
        bottomUp_ = rawHeight > 0;
        offset_ = ReadLe32(&h[10]);
        stride_ = Stride(width);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(PathFromUtf8(path), ec);
        if (ec || size < offset_ + stride_ * static_cast<std::uintmax_t>(height_)) {
            error = "cut bitmap: " + path;
            return false;
        }
        return true;
    }

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // The file's row that holds picture row y (top row 0).
    std::int32_t FileRow(std::int32_t y) const { return bottomUp_ ? height_ - 1 - y : y; }

    // count pixels of file row r from x on, straight into out.
    bool Read(std::int32_t r, std::int32_t x, std::int32_t count, char* out) {
        const auto at = static_cast<std::streamoff>(offset_ + static_cast<std::uintmax_t>(r) * stride_ +
                                                    static_cast<std::uintmax_t>(x) * 3);
        if (at != position_) {
            in_.seekg(at);
        }
        const auto bytes = static_cast<std::streamsize>(count) * 3;
        position_ = at + bytes;
        return static_cast<bool>(in_.read(out, bytes));
    }

  private:
    std::ifstream in_;
    std::streamoff position_ = static_cast<std::streamoff>(kHeader);
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool bottomUp_ = true;
    std::uintmax_t offset_ = 0;
    std::size_t stride_ = 0;
};

// Paints the picture into its monitor's rectangle (in canvas coordinates), clipped to both.
bool Paint(BmpCanvas& out, const Rect& area, BmpRows& picture, bool tiled) {
    const std::int32_t x0 = std::max(0, area.left);
    const std::int32_t y0 = std::max(0, area.top);
    const std::int32_t x1 = std::min(out.Width(), area.right);
    const std::int32_t y1 = std::min(out.Height(), area.bottom);
    const std::int32_t pw = picture.Width();
    const std::int32_t ph = picture.Height();
    if (tiled) {
        std::vector<char> row(static_cast<std::size_t>(pw) * 3);
        for (std::int32_t y = y0; y < y1; ++y) {
            if (!picture.Read(picture.FileRow((y - area.top) % ph), 0, pw, row.data())) {
                return false;
            }
            for (std::int32_t x = x0; x < x1;) {
                const std::int32_t px = (x - area.left) % pw;
                const std::int32_t run = std::min(pw - px, x1 - x);
                std::copy_n(row.data() + static_cast<std::size_t>(px) * 3, static_cast<std::size_t>(run) * 3,
                            out.At(x, y));
                x += run;
            }
        }
        return true;
    }
    const std::int64_t left = area.left + (std::int64_t{area.right} - area.left - pw) / 2;
    const std::int64_t top = area.top + (std::int64_t{area.bottom} - area.top - ph) / 2;
    const std::int64_t from = std::max<std::int64_t>(x0, left);
    const std::int64_t to = std::min<std::int64_t>(x1, left + pw);
    if (to <= from) {
        return true;
    }
    const std::int64_t firstRow = std::max<std::int64_t>(y0, top);
    const std::int64_t endRow = std::min<std::int64_t>(y1, top + ph);
    // In the file's order, so that the reads run forward.
    for (std::int64_t i = firstRow; i < endRow; ++i) {
        const std::int64_t y = picture.FileRow(0) == 0 ? i : endRow - 1 - (i - firstRow);
        if (!picture.Read(picture.FileRow(static_cast<std::int32_t>(y - top)),
                          static_cast<std::int32_t>(from - left), static_cast<std::int32_t>(to - from),
                          out.At(static_cast<std::int32_t>(from), static_cast<std::int32_t>(y)))) {
            return false;
        }
    }
    return true;
}

}  // namespace

Rect CompositeBounds(const std::vector<DesktopWallpaper::MonitorPicture>& pictures) {
    std::vector<Rect> areas;
    for (const auto& p : pictures) {
        areas.push_back(p.area);
    }
    return BoundingRect(areas);
}

bool CutSpannedParts(const std::string& spanned, const std::vector<DesktopWallpaper::MonitorPicture>& parts,
                     const CompositeWriter& write, std::string& error) {
    const Rect bounds = CompositeBounds(parts);
    BmpRows whole;
    if (parts.empty() || !whole.Open(spanned, error)) {
        if (error.empty()) {
            error = "no monitor";
        }
        return false;
    }
    if (whole.Width() != std::int64_t{bounds.right} - bounds.left ||
        whole.Height() != std::int64_t{bounds.bottom} - bounds.top) {
        error = "the spanned bitmap is not of the monitors' size: " + spanned;
        return false;
    }
    for (const auto& part : parts) {
        const std::int32_t width = part.area.right - part.area.left;
        const std::int32_t height = part.area.bottom - part.area.top;
        if (width <= 0 || height <= 0) {
            error = "a monitor of no size";
            return false;
        }
        BmpCanvas out(width, height);
        // In the file's order, so that the reads run forward.
        for (std::int32_t i = 0; i < height; ++i) {
            const std::int32_t y = whole.FileRow(0) == 0 ? i : height - 1 - i;
            if (!whole.Read(whole.FileRow(part.area.top - bounds.top + y), part.area.left - bounds.left,
                            width, out.At(0, y))) {
                error = "cannot read " + spanned;
                return false;
            }
        }
        if (!write(part.path, out.File())) {
            error = "cannot write " + part.path;
            return false;
        }
    }
    return true;
}

std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, const CompositeWriter& write,
    std::string& error) {
    if (pictures.empty()) {
        error = "no picture";
        return std::nullopt;
    }
    const Rect bounds = CompositeBounds(pictures);
    const std::int64_t width = std::int64_t{bounds.right} - bounds.left;
    const std::int64_t height = std::int64_t{bounds.bottom} - bounds.top;
    if (width <= 0 || height <= 0 || width * height > kMaxPixels) {
        error = "no usable screen layout";
        return std::nullopt;
    }
    BmpCanvas out(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    bool any = false;
    for (const auto& p : pictures) {
        const Rect area{p.area.left - bounds.left, p.area.top - bounds.top, p.area.right - bounds.left,
                        p.area.bottom - bounds.top};
        BmpRows picture;
        std::string why;
        if (area.right <= area.left || area.bottom <= area.top) {
            continue;
        }
        if (!picture.Open(p.path, why)) {
            error = why;
        } else if (!Paint(out, area, picture, tiled)) {
            error = "cannot read " + p.path;
        } else {
            any = true;
        }
    }
    if (!any) {
        if (error.empty()) {
            error = "no monitor to paint";
        }
        return std::nullopt;
    }
    // Beside the wallpaper folder, where the rotation's own clean-up of that folder leaves it alone.
    const fs::path folder = PathFromUtf8(pictures.front().path).parent_path().parent_path();
    std::error_code ec;
    const bool firstShown = fs::exists(folder / kNames[0], ec);
    const fs::path target = folder / kNames[firstShown ? 1 : 0];
    const fs::path previous = folder / kNames[firstShown ? 0 : 1];
    if (!write(Utf8FromPath(target), out.File())) {
        error = "the composite could not be written in " + Utf8FromPath(folder);
        return std::nullopt;
    }
    fs::remove(previous, ec);
    return Utf8FromPath(target);
}

}  // namespace murello

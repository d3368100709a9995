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

void Paint(RgbImage& out, const Rect& area, const RgbImage& picture, bool tiled) {
    const std::int32_t x0 = std::max(0, area.left);
    const std::int32_t y0 = std::max(0, area.top);
    const std::int32_t x1 = std::min(out.width, area.right);
    const std::int32_t y1 = std::min(out.height, area.bottom);
    if (picture.width <= 0 || picture.height <= 0) {
        return;
    }
    const std::int64_t left = area.left + (std::int64_t{area.right} - area.left - picture.width) / 2;
    const std::int64_t top = area.top + (std::int64_t{area.bottom} - area.top - picture.height) / 2;
    for (std::int32_t y = y0; y < y1; ++y) {
        std::uint8_t* row = out.rgb.data() + (static_cast<std::size_t>(y) * out.width) * 3;
        if (tiled) {
            const std::int64_t py = (y - area.top) % picture.height;
            const std::uint8_t* source =
                picture.rgb.data() + static_cast<std::size_t>(py) * picture.width * 3;
            for (std::int32_t x = x0; x < x1;) {
                const std::int64_t px = (x - area.left) % picture.width;
                const std::int64_t run = std::min<std::int64_t>(picture.width - px, x1 - x);
                std::memcpy(row + static_cast<std::size_t>(x) * 3, source + px * 3,
                            static_cast<std::size_t>(run) * 3);
                x += static_cast<std::int32_t>(run);
            }
            continue;
        }
        const std::int64_t py = y - top;
        const std::int64_t from = std::max<std::int64_t>(x0, left);
        const std::int64_t to = std::min<std::int64_t>(x1, left + picture.width);
        if (py < 0 || py >= picture.height || to <= from) {
            continue;
        }
        std::memcpy(row + static_cast<std::size_t>(from) * 3,
                    picture.rgb.data() + (static_cast<std::size_t>(py) * picture.width + (from - left)) * 3,
                    static_cast<std::size_t>(to - from) * 3);
    }
}

}  // namespace

std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, std::string& error) {
    if (pictures.empty()) {
        error = "no picture";
        return std::nullopt;
    }
    RgbImage out;
    for (const auto& p : pictures) {
        out.width = std::max(out.width, p.area.right);
        out.height = std::max(out.height, p.area.bottom);
    }
    if (out.width <= 0 || out.height <= 0 || std::int64_t{out.width} * out.height > kMaxPixels) {
        error = "no usable screen layout";
        return std::nullopt;
    }
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
    bool any = false;
    for (const auto& p : pictures) {
        RgbImage picture;
        std::string why;
        if (ReadBmpFile(p.path, picture, why)) {
            Paint(out, p.area, picture, tiled);
            any = true;
        } else {
            error = why;
        }
    }
    if (!any) {
        return std::nullopt;
    }
    // Beside the wallpaper folder, where the rotation's own clean-up of that folder leaves it alone.
    const fs::path folder = fs::path(pictures.front().path).parent_path().parent_path();
    std::error_code ec;
    const bool firstShown = fs::exists(folder / kNames[0], ec);
    const fs::path target = folder / kNames[firstShown ? 1 : 0];
    const fs::path previous = folder / kNames[firstShown ? 0 : 1];
    if (!linux_base::WriteFileAtomically(target.string(), EncodeBmp(out), 0600)) {
        error = "the composite could not be written in " + folder.string();
        return std::nullopt;
    }
    fs::remove(previous, ec);
    return target.string();
}

}  // namespace murello::linuxdesktop

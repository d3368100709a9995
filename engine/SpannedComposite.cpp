/*
 * Converts between one picture per monitor and one bitmap of the whole screen layout, in both
 * directions. Both directions take the bounding rectangle of the monitor areas as the bitmap's
 * extent and subtract its top-left corner, so screen positions, which may be negative, become
 * pixel positions from zero. Composing paints each picture into a canvas held in memory, then
 * hands the finished bytes to the caller's writer; cutting reads the big bitmap's rows into a
 * canvas per monitor and writes each in turn. Nothing is kept between calls except the files on
 * disk, whose presence decides the next composite's name.
 */
#include "engine/SpannedComposite.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "engine/BmpFile.h"
#include "ports/PathText.h"

namespace murello {

namespace {

namespace fs = std::filesystem;
using bmp::BmpCanvas;
using bmp::BmpRows;

// The two names alternate between calls, so a new composite has a different path from the one it
// replaces.
constexpr const char* kNames[] = {"spanned-a.bmp", "spanned-b.bmp"};
// Far beyond any real layout (eight 8K monitors); a bogus rectangle is refused, not allocated.
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
// Paints the picture into its monitor's rectangle (in canvas coordinates), clipped to both.
bool Paint(BmpCanvas& out, const Rect& area, BmpRows& picture, bool tiled) {
    const std::int32_t x0 = std::max(0, area.left);
    const std::int32_t y0 = std::max(0, area.top);
    const std::int32_t x1 = std::min(out.Width(), area.right);
    const std::int32_t y1 = std::min(out.Height(), area.bottom);
    const std::int32_t pw = picture.Width();
    const std::int32_t ph = picture.Height();
    if (tiled) {
        // One picture row is read per canvas row, then repeated across it. With pw 100 and an
        // unclipped area 250 wide, the runs are 100, 100 and 50 pixels.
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
    // The margin is negative when the picture is larger than the area, which crops it evenly. A
    // 2000-wide picture in an area from 0 to 1920 gets left = -40, so 1920 pixels are read from
    // its column 40.
    const std::int64_t left = area.left + (std::int64_t{area.right} - area.left - pw) / 2;
    const std::int64_t top = area.top + (std::int64_t{area.bottom} - area.top - ph) / 2;
    const std::int64_t from = std::max<std::int64_t>(x0, left);
    const std::int64_t to = std::min<std::int64_t>(x1, left + pw);
    // No column in common is a success with nothing painted; going on would ask Read for a width
    // of zero or less.
    if (to <= from) {
        return true;
    }
    const std::int64_t firstRow = std::max<std::int64_t>(y0, top);
    const std::int64_t endRow = std::min<std::int64_t>(y1, top + ph);
    // In the file's order, so that the reads run forward.
    for (std::int64_t i = firstRow; i < endRow; ++i) {
        // When picture row 0 is not the file's first row, the walk goes from the bottom up:
        // firstRow 10 and endRow 13 give y = 12, 11, 10.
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
        // An empty parts list skips Open, so no reason has been set yet.
        if (error.empty()) {
            error = "no monitor";
        }
        return false;
    }
    // The exact match lets the reads below use offsets from bounds without clipping. The
    // differences are taken in 64 bits because two 32-bit edges can lie further apart than 32 bits
    // hold.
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
            // With bounds.left at -1920, a monitor starting at 0 is read from column 1920.
            if (!whole.Read(whole.FileRow(part.area.top - bounds.top + y), part.area.left - bounds.left,
                            width, out.At(0, y))) {
                error = "cannot read " + spanned;
                return false;
            }
        }
        // Parts written before a later failure stay on disk.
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
    // Checked before the casts to 32 bits and the canvas allocation. Eight monitors of 7680 x 4320
    // make 265,420,800 pixels, just under the limit of 268,435,456.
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
            // The loop goes on after a bad picture, so error may hold text even when a path is
            // returned; the return value alone tells success.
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
    // If the first name exists, the second is written and the first removed afterwards; otherwise
    // the reverse. A failed existence check counts as absent.
    const bool firstShown = fs::exists(folder / kNames[0], ec);
    const fs::path target = folder / kNames[firstShown ? 1 : 0];
    const fs::path previous = folder / kNames[firstShown ? 0 : 1];
    if (!write(Utf8FromPath(target), out.File())) {
        error = "the composite could not be written in " + Utf8FromPath(folder);
        return std::nullopt;
    }
    // Removed only after the new file is written, so a failed write keeps the previous composite.
    // A failed removal is ignored.
    fs::remove(previous, ec);
    return Utf8FromPath(target);
}

}  // namespace murello

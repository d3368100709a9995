#pragma once
// For desktops that take one picture only: the monitors' pictures composed into one bitmap of the whole
// screen layout, shown with the "spanned" placement (Windows' span style, GNOME's "spanned").
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello {

// The smallest rectangle that holds every monitor: the composite's extent. Its top-left corner is the
// composite's first pixel (on Windows the virtual screen may start left of or above the primary monitor).
Rect CompositeBounds(const std::vector<DesktopWallpaper::MonitorPicture>& pictures);

// Writes bytes to path so that a reader sees either the old file or the whole new one.
using CompositeWriter = std::function<bool(const std::string& path, const std::string& bytes)>;

// The other way round, for a picture spanned over the monitors: cuts the 24-bit bitmap at spanned, of
// the size of CompositeBounds(parts), into one bitmap per monitor (parts[i].area's part to
// parts[i].path). False (error says why) when it is not of that size or cannot be read or written.
bool CutSpannedParts(const std::string& spanned, const std::vector<DesktopWallpaper::MonitorPicture>& parts,
                     const CompositeWriter& write, std::string& error);

// Composes the pictures (24-bit bitmaps as the conversion writes them) into one bitmap of
// CompositeBounds: each centred (clipped) or tiled within its monitor's rectangle, black elsewhere. The
// pictures are read a row at a time, so the memory is the composite and one row. Written beside the
// wallpaper folder of the first picture, under a name other than the one on show (so that the desktop
// sees a new picture); the previous one is removed. The composite's path, or nothing (error says why;
// a picture that cannot be read is left black, and only none readable fails).
std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, const CompositeWriter& write,
    std::string& error);

}  // namespace murello

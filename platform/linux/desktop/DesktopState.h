#pragma once
// The three desktop values as one state, and their mapping onto the desktops' own style names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello::linuxdesktop {

// A registry value as the core stored it: type and bytes, so a read gives back exactly what was written.
struct StoredValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(const StoredValue&) const = default;
};

struct DesktopState {
    std::string wallpaper;  // a file path; empty for no picture
    std::string tile;       // "1" tiled, anything else centred
    std::optional<StoredValue> style;
    // One picture per monitor (the first is wallpaper too); empty: wallpaper on every monitor. A back end
    // that shows one picture only shows wallpaper.
    std::vector<DesktopWallpaper::MonitorPicture> monitors = {};
    bool Tiled() const { return tile == "1"; }
};

// The picture layouts the desktops know, with the matching Windows "WallpaperStyle" numbers.
enum class Placement { None, Centred, Tiled, Stretched, Scaled, Zoomed, Spanned };

// Windows style number and tile flag for a placement (backup of a desktop set by the user).
std::uint32_t StyleNumber(Placement p);
inline std::string TileText(Placement p) {
    return p == Placement::Tiled ? "1" : "0";
}

// The style value as the key reports it when the core has not written one: a REG_DWORD.
StoredValue DwordValue(std::uint32_t n);

using Extra = DesktopWallpaper::Extra;
using Extras = std::vector<Extra>;
const std::string* FindExtra(const Extras& extras, std::string_view name);

}  // namespace murello::linuxdesktop

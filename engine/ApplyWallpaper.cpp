#include "engine/ApplyWallpaper.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "ports/ByteOrder.h"
#include "ports/Layout.h"
#include "ports/PathText.h"
#include "ports/RegistryHive.h"

namespace murello {

std::int32_t TileValue(std::int32_t layout) {
    // Only a real tile request tiles; the old rule passed negative layouts through as the tile value.
    return layout == LayoutTile ? 1 : 0;
}

namespace {

// The key's values are what the desktop is told to show; SetDeskWallpaper's answer says whether it did, so
// a value that is not stored is not checked on its own.
void SetText(RegistryKey& key, std::string_view name, const std::string& text) {
    // REG_SZ data carries its terminating zero.
    static_cast<void>(key.SetValue(name, kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                   static_cast<std::uint32_t>(text.size() + 1)));
}

void WriteDesktopKey(DesktopWallpaper& desktop, const std::string& path, std::int32_t tile) {
    if (std::unique_ptr<RegistryKey> key = desktop.OpenDesktopKey()) {
        SetText(*key, "Wallpaper", path);
        const auto style = Le32Bytes(1);
        static_cast<void>(key->SetValue("WallpaperStyle", kRegDword, style.data(),
                                        static_cast<std::uint32_t>(style.size())));
        SetText(*key, "TileWallpaper", std::to_string(tile));
    }
}

bool Exists(const std::string& path) {
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    return std::filesystem::exists(PathFromUtf8(path), error);
}

}  // namespace

bool ApplyWallpaper(DesktopWallpaper& desktop, const std::string& path, std::int32_t layout) {
    if (!Exists(path)) {
        return false;
    }
    const std::int32_t tile = TileValue(layout);
    WriteDesktopKey(desktop, path, tile);
    return desktop.SetDeskWallpaper(tile, path);
}

bool ApplyMonitorWallpapers(DesktopWallpaper& desktop, std::vector<DesktopWallpaper::MonitorPicture> pictures,
                            std::int32_t layout) {
    std::erase_if(pictures, [](const DesktopWallpaper::MonitorPicture& p) { return !Exists(p.path); });
    if (pictures.empty()) {
        return false;
    }
    const std::int32_t tile = TileValue(layout);
    WriteDesktopKey(desktop, pictures.front().path, tile);
    return desktop.SetMonitorWallpapers(tile, pictures) ||
           desktop.SetDeskWallpaper(tile, pictures.front().path);
}

}  // namespace murello

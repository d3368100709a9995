#pragma once
#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/linux/desktop/LinuxDesktopWallpaper.h"

namespace murello::linuxdesktop::test {

// Writes as the engine does; each test checks what the desktop then holds, refusals included.
inline void WriteText(RegistryKey& k, const char* name, const std::string& text) {
    static_cast<void>(k.SetValue(name, kRegSz, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                 static_cast<std::uint32_t>(text.size() + 1)));
}
inline void WriteDword(RegistryKey& k, const char* name, std::uint32_t v) {
    static_cast<void>(k.SetValue(name, kRegDword, reinterpret_cast<const std::uint8_t*>(&v), 4));
}
inline std::string Text(RegistryKey& k, const char* name) {
    std::uint8_t buf[1024] = {};
    std::uint32_t size = sizeof buf - 1;
    if (k.QueryValue(name, nullptr, buf, &size) != kErrorSuccess) {
        return "<missing>";
    }
    return std::string(reinterpret_cast<const char*>(buf), strnlen(reinterpret_cast<const char*>(buf), size));
}

// The engine's write-then-show for one picture.
// Defines RandR monitors on the display, each "name w/mmw x h/mmh +x+y output" as xrandr --setmonitor takes
// it; true when every one was taken.
inline bool DefineMonitors(std::initializer_list<const char*> monitors) {
    int status = 0;
    for (const char* m : monitors) {
        // Or-ing the statuses lets one failure show in the result while the later monitors are
        // still defined.
        status |= std::system((std::string("xrandr --setmonitor ") + m + " >/dev/null").c_str());
    }
    return status == 0;
}

inline void EngineApplies(DesktopWallpaper& d, const std::string& path, int tile) {
    if (auto key = d.OpenDesktopKey()) {
        WriteText(*key, "Wallpaper", path);
        WriteDword(*key, "WallpaperStyle", 1);
        WriteText(*key, "TileWallpaper", std::to_string(tile));
    }
    // Each test checks what the desktop then stores and shows, refusals included.
    static_cast<void>(d.SetDeskWallpaper(tile, path));
}

// What the backup takes and the restore gives back.
struct Backup {
    std::string wallpaper, tile;
    std::uint32_t style = 0;
    std::vector<DesktopWallpaper::Extra> extras;
};

inline Backup TakeBackup(DesktopWallpaper& d) {
    Backup b;
    auto key = d.OpenDesktopKey();
    if (!key) {
        return b;
    }
    b.wallpaper = Text(*key, "Wallpaper");
    b.tile = Text(*key, "TileWallpaper");
    std::uint32_t size = 4;
    // A style the desktop does not hold stays 0, as the backup reads it.
    static_cast<void>(
        key->QueryValue("WallpaperStyle", nullptr, reinterpret_cast<std::uint8_t*>(&b.style), &size));
    b.extras = d.ReadExtras();
    return b;
}

inline void Restore(DesktopWallpaper& d, const Backup& b) {
    if (auto key = d.OpenDesktopKey()) {
        WriteText(*key, "Wallpaper", b.wallpaper);
        WriteDword(*key, "WallpaperStyle", b.style);
        WriteText(*key, "TileWallpaper", b.tile);
    }
    d.WriteExtras(b.extras);
    // As for EngineApplies: the tests check what the desktop then shows.
    static_cast<void>(d.SetDeskWallpaper(static_cast<std::int32_t>(b.style), b.wallpaper));
}

inline std::unique_ptr<LinuxDesktopWallpaper> Only(std::unique_ptr<BackEnd> b, std::ostream* log = nullptr) {
    // A vector of move-only pointers cannot be filled from an initializer list, hence the
    // push_back.
    std::vector<std::unique_ptr<BackEnd>> c;
    c.push_back(std::move(b));
    return std::make_unique<LinuxDesktopWallpaper>(std::move(c), nullptr, log);
}

inline std::string Uri(const std::string& path) {
    gchar* u = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string s = u;
    g_free(u);
    return s;
}

}  // namespace murello::linuxdesktop::test

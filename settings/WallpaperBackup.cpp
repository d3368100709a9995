#include "settings/WallpaperBackup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ports/ByteOrder.h"
#include "ports/PathText.h"
#include "ports/Utf8.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

struct RawValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> bytes;
};

// The whole value, however long: size first, then the data (again if it grew in between). A missing
// value is kErrorFileNotFound; any other failure means the desktop could not be read.
RegStatus ReadRaw(RegistryKey& key, std::string_view name, RawValue& v) {
    std::uint32_t size = 0;
    RegStatus st = key.QueryValue(name, &v.type, nullptr, &size);
    for (int attempt = 0; st == kErrorSuccess && attempt < 4; ++attempt) {
        v.bytes.assign(size, 0);
        std::uint32_t got = size;
        st = key.QueryValue(name, &v.type, v.bytes.data(), &got);
        if (st == kErrorSuccess) {
            v.bytes.resize(got);
            return st;
        }
        if (st == kErrorMoreData) {
            size = got;
            st = kErrorSuccess;
        }
    }
    return st == kErrorSuccess ? kErrorMoreData : st;
}

// What the data holds up to its first zero byte.
std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

bool IsTextType(std::uint32_t type) {
    return type == kRegSz || type == kRegExpandSz;
}

// A style held as text of digits reads as that number (leading blanks and a sign allowed, as the
// system reads it; anything unreadable is 0).
std::int32_t StyleFromText(const std::string& text) {
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return 0;
    }
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(v);
}

std::int32_t StyleFrom(const RawValue& v) {
    if (IsTextType(v.type)) {
        return StyleFromText(TextOf(v.bytes));
    }
    std::array<std::uint8_t, 4> bytes{};
    std::copy_n(v.bytes.begin(), std::min<std::size_t>(v.bytes.size(), 4), bytes.begin());
    return static_cast<std::int32_t>(ReadLe32(bytes.data()));
}

// The restore's values: SetDeskWallpaper's answer says whether the old wallpaper came back, so a value
// that is not stored is not checked on its own.
void SetText(RegistryKey& key, std::string_view name, std::uint32_t type, const std::string& text) {
    // The terminating zero is counted.
    static_cast<void>(key.SetValue(name, type, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                                   static_cast<std::uint32_t>(text.size() + 1)));
}

// A wallpaper that is one of our own bitmaps (a file of the wallpaper folder) is deleted by the next
// picture; naming it in the backup would have the restore leave the desktop naming a missing file. It
// is kept as a copy in the folder's "Kept" subfolder, which no picture empties and no walk enters.
// Gives the path to name: the wallpaper as it is, the copy, or the empty text when our bitmap is gone
// already; nullopt when the copy failed.
std::optional<std::string> KeepOwnBitmap(const std::string& wallpaper, const std::string& wallpaperFolder) {
    if (wallpaper.empty() || wallpaperFolder.empty()) {
        return wallpaper;
    }
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(PathFromUtf8(wallpaperFolder), error);
    if (error) {
        return wallpaper;
    }
    const fs::path shown = fs::weakly_canonical(PathFromUtf8(wallpaper), error);
    if (error || shown.parent_path() != folder) {
        return wallpaper;
    }
    if (!fs::is_regular_file(shown, error)) {
        return std::string();
    }
    const fs::path kept = folder / kKeptFolder / shown.filename();
    fs::create_directories(kept.parent_path(), error);
    if (error || !fs::copy_file(shown, kept, fs::copy_options::overwrite_existing, error) || error) {
        return std::nullopt;
    }
    return Utf8FromPath(kept);
}

}  // namespace

void BackupOriginalWallpaper(ProfileStore& store, DesktopWallpaper& desktop,
                             const std::string& wallpaperFolder) {
    if (store.Snapshot().GetProfileInt(kStoreSection, kNeedStoreEntry, -1) == 0) {
        return;
    }
    // "NeedStore" stays as it is until every value is stored, so that a desktop that cannot be read yet
    // (no key, a back end that does not answer) or a write that fails has the next start try again.
    const std::unique_ptr<RegistryKey> key = desktop.OpenDesktopKey();
    if (!key) {
        return;
    }
    RawValue wallpaper;
    RawValue style;
    RawValue tile;
    for (auto [name, value] :
         {std::pair{kWallpaperEntry, &wallpaper}, std::pair{kWallpaperStyleEntry, &style},
          std::pair{kTileWallpaperEntry, &tile}}) {
        const RegStatus st = ReadRaw(*key, name, *value);
        if (st == kErrorFileNotFound) {
            *value = RawValue{};
        } else if (st != kErrorSuccess) {
            return;
        }
    }
    const std::optional<std::string> path = KeepOwnBitmap(TextOf(wallpaper.bytes), wallpaperFolder);
    if (!path) {
        return;
    }
    // The style goes with its type, so that the restore writes it back as it found it; missing counts as
    // a REG_DWORD.
    const std::uint32_t styleType = IsTextType(style.type) ? style.type : kRegDword;
    // One change of the profile for the whole backup, "NeedStore" with it: all of it lands or none.
    ProfileStore profile = store.WriteBatch();
    bool stored = profile.WriteProfileString(kStoreSection, kWallpaperEntry, *path) &&
                  profile.WriteProfileInt(kStoreSection, kWallpaperStyleEntry, StyleFrom(style)) &&
                  profile.WriteProfileInt(kStoreSection, kWallpaperStyleTypeEntry,
                                          static_cast<std::int32_t>(styleType)) &&
                  profile.WriteProfileString(kStoreSection, kTileWallpaperEntry,
                                             std::string(FirstBytes(TextOf(tile.bytes), kTileWallpaperMax)));
    for (const auto& extra : desktop.ReadExtras()) {
        stored = stored && profile.WriteProfileString(kStoreSection, extra.name, extra.value);
    }
    if (stored && profile.WriteProfileInt(kStoreSection, kNeedStoreEntry, 0)) {
        profile.Commit();
    }
}

bool RestoreOriginalWallpaper(ProfileStore& store, DesktopWallpaper& desktop,
                              const std::string& wallpaperFolder) {
    // Every read from one reading of the profile; the one write comes last, through the store.
    ProfileStore profile = store.Snapshot();
    if (profile.GetProfileInt(kStoreSection, kNeedStoreEntry, -1) != 0) {
        return true;
    }
    // Read before the desktop key is opened: the closing call shows this path on either branch. A backup
    // made before own bitmaps were kept may name one; a copy outlives the next start's first picture.
    const std::string path =
        KeepOwnBitmap(profile.GetProfileString(kStoreSection, kWallpaperEntry, std::nullopt), wallpaperFolder)
            .value_or(std::string());
    std::int32_t style = 0;
    if (const std::unique_ptr<RegistryKey> key = desktop.OpenDesktopKey()) {
        SetText(*key, kWallpaperEntry, kRegSz, path);

        style = static_cast<std::int32_t>(profile.GetProfileInt(kStoreSection, kWallpaperStyleEntry, 0));
        const auto styleType = profile.GetProfileInt(kStoreSection, kWallpaperStyleTypeEntry,
                                                     static_cast<std::int32_t>(kRegDword));
        if (IsTextType(styleType)) {
            SetText(*key, kWallpaperStyleEntry, styleType, std::to_string(style));
        } else {
            const auto bytes = Le32Bytes(static_cast<std::uint32_t>(style));
            static_cast<void>(key->SetValue(kWallpaperStyleEntry, kRegDword, bytes.data(), 4));
        }

        const std::string tile(
            FirstBytes(profile.GetProfileString(kStoreSection, kTileWallpaperEntry, std::string("0")),
                       kTileWallpaperMax));
        SetText(*key, kTileWallpaperEntry, kRegSz, tile);
    }

    std::vector<DesktopWallpaper::Extra> extras;
    for (const auto& name : desktop.ExtraNames()) {
        if (auto value = profile.ReadProfileString(kStoreSection, name)) {
            extras.push_back({name, std::move(*value)});
        }
    }
    if (!extras.empty()) {
        desktop.WriteExtras(extras);
    }

    // Refused, the backup stays held: the next exit puts it back again.
    if (!desktop.SetDeskWallpaper(style, path)) {
        return false;
    }
    // Last: a kill before this point keeps the backup held, and the next exit puts it back again. Marked
    // done first, the next start would back up our own bitmap over it. Not written, the backup is only
    // put back once more at the next exit.
    store.WriteProfileInt(kStoreSection, kNeedStoreEntry, 1);
    return true;
}

}  // namespace murello

#include "settings/WallpaperBackup.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace murello {

namespace {

struct RawValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> bytes;
};

// The whole value, however long: size first, then the data (again if it grew in between).
std::optional<RawValue> ReadRaw(RegistryKey& key, std::string_view name) {
    RawValue v;
    std::uint32_t size = 0;
    if (key.QueryValue(name, &v.type, nullptr, &size) != kErrorSuccess) {
        return std::nullopt;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        v.bytes.assign(size, 0);
        std::uint32_t got = size;
        const RegStatus st = key.QueryValue(name, &v.type, v.bytes.data(), &got);
        if (st == kErrorSuccess) {
            v.bytes.resize(got);
            return v;
        }
        if (st != kErrorMoreData) {
            return std::nullopt;
        }
        size = got;
    }
    return std::nullopt;
}

// What the data holds up to its first zero byte.
std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    std::string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

// At most maxBytes bytes, never half a UTF-8 character.
std::string CutText(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
        --cut;
    }
    text.resize(cut);
    return text;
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

void SetText(RegistryKey& key, std::string_view name, std::uint32_t type, const std::string& text) {
    // The terminating zero is counted.
    key.SetValue(name, type, reinterpret_cast<const std::uint8_t*>(text.c_str()),
                 static_cast<std::uint32_t>(text.size() + 1));
}

}  // namespace

void BackupOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop) {
    if (profile.GetProfileInt(kStoreSection, kNeedStoreEntry, -1) == 0) {
        return;
    }
    profile.WriteProfileInt(kStoreSection, kNeedStoreEntry, 0);
    const std::unique_ptr<RegistryKey> key = desktop.OpenDesktopKey();
    if (!key) {
        return;
    }

    const auto wallpaper = ReadRaw(*key, kWallpaperEntry);
    profile.WriteProfileString(kStoreSection, kWallpaperEntry, wallpaper ? TextOf(wallpaper->bytes) : "");

    // The style as what it is: digits in a text, or a 4-byte number. Its type goes along so that the
    // restore writes it back as it found it.
    std::int32_t style = 0;
    std::uint32_t styleType = kRegDword;
    if (const auto v = ReadRaw(*key, kWallpaperStyleEntry)) {
        if (IsTextType(v->type)) {
            style = StyleFromText(TextOf(v->bytes));
            styleType = v->type;
        } else {
            std::uint32_t n = 0;
            for (std::size_t i = 0; i < v->bytes.size() && i < 4; ++i) {
                n |= static_cast<std::uint32_t>(v->bytes[i]) << (8 * i);
            }
            style = static_cast<std::int32_t>(n);
        }
    }
    profile.WriteProfileInt(kStoreSection, kWallpaperStyleEntry, style);
    profile.WriteProfileInt(kStoreSection, kWallpaperStyleTypeEntry, static_cast<std::int32_t>(styleType));

    const auto tile = ReadRaw(*key, kTileWallpaperEntry);
    profile.WriteProfileString(kStoreSection, kTileWallpaperEntry,
                               tile ? CutText(TextOf(tile->bytes), kTileWallpaperMax) : "");

    for (const auto& extra : desktop.ReadExtras()) {
        profile.WriteProfileString(kStoreSection, extra.name, extra.value);
    }
}

void RestoreOriginalWallpaper(ProfileStore& profile, DesktopWallpaper& desktop) {
    if (profile.GetProfileInt(kStoreSection, kNeedStoreEntry, -1) != 0) {
        return;
    }
    profile.WriteProfileInt(kStoreSection, kNeedStoreEntry, 1);

    // Read before the desktop key is opened: the closing call shows this path on either branch.
    const std::string path = profile.GetProfileString(kStoreSection, kWallpaperEntry, std::nullopt);
    std::int32_t style = 0;
    if (const std::unique_ptr<RegistryKey> key = desktop.OpenDesktopKey()) {
        SetText(*key, kWallpaperEntry, kRegSz, path);

        style = static_cast<std::int32_t>(profile.GetProfileInt(kStoreSection, kWallpaperStyleEntry, 0));
        const auto styleType = profile.GetProfileInt(kStoreSection, kWallpaperStyleTypeEntry,
                                                     static_cast<std::int32_t>(kRegDword));
        if (IsTextType(styleType)) {
            SetText(*key, kWallpaperStyleEntry, styleType, std::to_string(style));
        } else {
            const auto v = static_cast<std::uint32_t>(style);
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                           static_cast<std::uint8_t>(v >> 16),
                                           static_cast<std::uint8_t>(v >> 24)};
            key->SetValue(kWallpaperStyleEntry, kRegDword, bytes, 4);
        }

        const std::string tile =
            CutText(profile.GetProfileString(kStoreSection, kTileWallpaperEntry, std::string("0")),
                    kTileWallpaperMax);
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

    desktop.SetDeskWallpaper(style, path);
}

}  // namespace murello

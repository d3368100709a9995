/*
 * Maps placements to style numbers, packs numbers as registry values and looks up extras by name.
 */
#include "platform/linux/desktop/DesktopState.h"

#include "ports/ByteOrder.h"

namespace murello::linuxdesktop {

std::uint32_t StyleNumber(Placement p) {
    switch (p) {
        case Placement::Stretched:
            return 2;
        case Placement::Scaled:
            return 6;
        case Placement::Zoomed:
            return 10;
        case Placement::Spanned:
            return 22;
        // These share 0; only the tile flag from TileText sets Tiled apart.
        case Placement::None:
        case Placement::Centred:
        case Placement::Tiled:
            break;
    }
    return 0;
}

StoredValue DwordValue(std::uint32_t n) {
    StoredValue v;
    v.type = kRegDword;
    // Low byte first: 10 becomes 0A 00 00 00.
    const auto bytes = Le32Bytes(n);
    v.data.assign(bytes.begin(), bytes.end());
    return v;
}

// The pointer is into extras; of duplicate names the first wins.
const std::string* FindExtra(const Extras& extras, std::string_view name) {
    for (const auto& e : extras) {
        if (e.name == name) {
            return &e.value;
        }
    }
    return nullptr;
}

}  // namespace murello::linuxdesktop

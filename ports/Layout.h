#pragma once
#include <cstdint>

namespace murello {

// Wallpaper layout codes as stored in "Layout".
enum LayoutCode : std::int32_t {
    LayoutCenter = 0,
    LayoutTile = 1,
    LayoutFitDesktop = 2,
    LayoutCenterWorkArea = 3,
};

}  // namespace murello

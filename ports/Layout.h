#pragma once
#include <cstdint>

namespace murello {

// Wallpaper layout codes as stored in "Layout".
enum LayoutCode : std::int32_t {
    LayoutCenter = 0,
    LayoutTile = 1,
    LayoutFitDesktop = 2,
    LayoutCenterWorkArea = 3,
    LayoutFill = 4,     // covers the screen, proportions kept, the middle shown
    LayoutStretch = 5,  // exactly the screen's size
    LayoutSpan = 6,     // one picture filled over the box around all monitors, each showing its part
};

}  // namespace murello

#pragma once
// "Blurred bars": a fitted picture on a blurred, darkened copy of itself that fills the screen, instead of
// black bars. The copy is made from the fitted bitmap itself (no second decode), through a small scaled
// copy, so that it costs little beside the fit.
#include <string>

#include "ports/Geometry.h"

namespace murello {

// How much smaller the blurred copy is made than the area before it is scaled up again.
inline constexpr int kBlurredBarsShrink = 16;

// Writes to output (under a temporary name first, then renamed over it) a bitmap of exactly area: the 24-bit
// bitmap at fitted centred as a desktop centres it, on the backdrop. A picture that covers the area
// already is left as it is. False (error says why) when the bitmap cannot be read or the result written;
// output is then left as it was.
bool WriteBlurredBars(const std::string& fitted, Size area, const std::string& output, std::string& error);

}  // namespace murello

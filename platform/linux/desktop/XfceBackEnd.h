#pragma once
// XFCE: xfdesktop's channel in xfconf, over D-Bus; every monitor's and workspace's picture.
#include <memory>
#include <string>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// image-style numbers, both ways.
Placement PlacementFromXfceStyle(std::int64_t style);
std::int32_t XfceStyleFor(const DesktopState& state);
// True for /backdrop/screen<N>/monitor<name>/workspace<N>/<leaf>.
bool IsXfceBackdropProperty(std::string_view property, std::string_view leaf);

std::unique_ptr<BackEnd> MakeXfceBackEnd();

}  // namespace murello::linuxdesktop

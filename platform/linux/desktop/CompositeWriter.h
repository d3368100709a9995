#pragma once
// The core's spanned composite, written durably (fsync before the rename) for the Linux back ends.
#include <optional>
#include <string>
#include <vector>

#include "ports/DesktopWallpaper.h"

namespace murello::linuxdesktop {

std::optional<std::string> WriteSpannedComposite(
    const std::vector<DesktopWallpaper::MonitorPicture>& pictures, bool tiled, std::string& error);

}  // namespace murello::linuxdesktop

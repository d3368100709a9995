#pragma once
#include <optional>
#include <string>

#include "engine/SharedSettings.h"
#include "ports/DesktopWallpaper.h"
#include "ports/ImageLibrary.h"

namespace murello {

// Converts source into a 24-bit bitmap at output, fitted to the screen for the fitting layouts (to the
// monitor of size fit instead, when fit is not empty: both fitting layouts then fill that monitor). Fill
// and Stretch make a bitmap of exactly that monitor's size (else the largest monitor's, else the
// screen's); Span fills the box around all monitors (the walk cuts each monitor's part out of it). For
// the centred and tiled layouts only the part of the picture the screen (or that monitor) can show is
// kept, so the desktop shows the same pixels. Gives output back, or nothing when the format change or the
// save failed (a crop or a stretch the library refuses still gives a picture) or a call threw.
std::optional<std::string> PreparePicture(ImageLibrary& images, DesktopWallpaper& desktop,
                                          const SharedSettings& settings, const std::string& source,
                                          const std::string& output, Size fit = {});

// The picture's width and height as shown (EXIF orientation applied), read from its header; nothing
// when it cannot be read.
std::optional<Size> PictureSize(ImageLibrary& images, const std::string& source);

}  // namespace murello

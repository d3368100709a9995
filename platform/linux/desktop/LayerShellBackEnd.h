#pragma once
// Wayland compositors that offer layer-shell (sway, Hyprland, river, labwc, Wayfire, ...): the picture in a
// layer surface of our own on each output, just above the compositor's own background, drawn from the
// bitmap through shared memory at the output's scale. A thread of the back end answers the compositor
// (configure events, outputs that come and go); the surfaces go with the process, and the compositor's own
// background shows again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/desktop/BackEnd.h"
#include "platform/linux/desktop/BmpReader.h"
#include "ports/Geometry.h"

namespace murello::linuxdesktop {

// An output as the back end places pictures on it: its corner in the compositor's layout (logical
// pixels) and the size of its buffer (device pixels).
struct LayerOutput {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t scale = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The outputs as monitors in device pixels: each corner at the layout position times the largest scale,
// so that outputs of mixed scales never overlap.
std::vector<Rect> LayerMonitors(const std::vector<LayerOutput>& outputs);

// The picture for the output at index of monitors: the monitor at its corner, else the one at its place in
// the list, else the state's picture.
const std::string& PictureForOutput(const DesktopState& state, const std::vector<Rect>& monitors,
                                    std::size_t index);

// The picture centred (or tiled from the top left corner) in a buffer of 32-bit XRGB pixels, black
// around it.
void PaintXrgb(const PixelRows& image, bool tiled, std::uint32_t* pixels, std::int32_t width,
               std::int32_t height);

// display: WAYLAND_DISPLAY's value (empty: the library's default). Its Monitors() are LayerMonitors of the
// outputs.
std::unique_ptr<BackEnd> MakeLayerShellBackEnd(std::string display = {});

}  // namespace murello::linuxdesktop

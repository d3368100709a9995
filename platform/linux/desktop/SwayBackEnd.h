#pragma once
// sway and other wlroots compositors: a swaybg of our own per picture, the old one ended once the new one
// is up. Nothing of it can be read back beyond what this process showed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// An output as swaymsg lists it: its name and its top-left corner.
struct SwayOutput {
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The outputs of "swaymsg -t get_outputs -p" ("Output NAME ..." then "  Position: X,Y").
std::vector<SwayOutput> ParseSwayOutputs(std::string_view text);

// swaybg's arguments for a state (argv, no shell): the picture on every output, then with a picture per
// monitor one "-o" per output, each with the picture of the monitor at its corner (else the one at its
// place in the list).
std::vector<std::string> SwaybgArguments(const DesktopState& state,
                                         const std::vector<SwayOutput>& outputs = {});

// program is swaybg, outputs the program asked for the outputs (swaymsg).
std::unique_ptr<BackEnd> MakeSwayBackEnd(std::string program = "swaybg", std::string outputs = "swaymsg");

}  // namespace murello::linuxdesktop

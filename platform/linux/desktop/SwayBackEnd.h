#pragma once
// sway and other wlroots compositors: a swaybg of our own per picture, the old one ended once the new one
// is up. Nothing of it can be read back beyond what this process showed.
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// swaybg's arguments for a state (argv, no shell).
std::vector<std::string> SwaybgArguments(const DesktopState& state);

std::unique_ptr<BackEnd> MakeSwayBackEnd(std::string program = "swaybg");

}  // namespace murello::linuxdesktop

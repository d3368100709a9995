#pragma once
#include <string>

#include "ports/RotationSettings.h"
#include "settings/ProfileStore.h"

namespace murello {

// The settings load of start-up: the -1 rule for the integers, the text rule for StartPath against
// defaultStartPath ("C:\" on Windows, the pictures folder on Linux).
RotationSettings LoadRotationSettings(ProfileStore& profile, const std::string& defaultStartPath);
// All seven values, every time, in the profile's order.
void SaveRotationSettings(ProfileStore& profile, const RotationSettings& settings);

}  // namespace murello

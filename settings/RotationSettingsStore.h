#pragma once
#include <string>
#include <string_view>

#include "ports/RotationSettings.h"
#include "settings/ProfileStore.h"

namespace murello {

inline constexpr std::string_view kSettingsSection = "Settings";
// The profile's value names; "IncludeSubflders" is spelled as stored profiles have it.
inline constexpr std::string_view kIncludeSubfoldersEntry = "IncludeSubflders";
inline constexpr std::string_view kAutoRunEntry = "AutoRun";
inline constexpr std::string_view kMinuteEntry = "Minute";
inline constexpr std::string_view kHourEntry = "Hour";
inline constexpr std::string_view kStartPathEntry = "StartPath";
inline constexpr std::string_view kLayoutEntry = "Layout";
inline constexpr std::string_view kSecondsEntry = "Seconds";

// The settings load of start-up: the -1 rule for the integers, the text rule for StartPath against
// defaultStartPath ("C:\" on Windows, the pictures folder on Linux). Reads IncludeSubflders, AutoRun,
// Minute, Hour, StartPath, Layout, Seconds, in that order; no range test.
RotationSettings LoadRotationSettings(ProfileStore& profile, const std::string& defaultStartPath);
// All seven values, every time, in the load's order. Write failures are not reported.
void SaveRotationSettings(ProfileStore& profile, const RotationSettings& settings);

}  // namespace murello

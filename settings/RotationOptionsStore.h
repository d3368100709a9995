#pragma once
// The "Options" section beside "Settings", under the same rules: a missing value is off, any other
// number than 0 is on. Nothing is written until an option is changed, so a profile of the seven
// settings stays as it is.
#include <string_view>

#include "ports/RotationOptions.h"
#include "settings/ProfileStore.h"

namespace murello {

inline constexpr std::string_view kOptionsSection = "Options";
inline constexpr std::string_view kPausedEntry = "Paused";
inline constexpr std::string_view kShuffleEntry = "Shuffle";
inline constexpr std::string_view kAllPictureTypesEntry = "AllPictureTypes";
inline constexpr std::string_view kPerMonitorEntry = "PerMonitor";
inline constexpr std::string_view kMatchOrientationEntry = "MatchOrientation";
inline constexpr std::string_view kPauseFullScreenEntry = "PauseFullScreen";
inline constexpr std::string_view kPauseOnBatteryEntry = "PauseOnBattery";
inline constexpr std::string_view kQuietNoPicturesEntry = "QuietNoPictures";
inline constexpr std::string_view kBlurredBarsEntry = "BlurredBars";
inline constexpr std::string_view kDesktopMenuEntry = "DesktopMenu";
inline constexpr std::string_view kHotKeysEntry = "HotKeys";
inline constexpr std::string_view kOrderEntry = "Order";                    // REG_DWORD, an OrderCode
inline constexpr std::string_view kFavouritesOnlyEntry = "FavouritesOnly";  // REG_DWORD
inline constexpr std::string_view kAfterChangeEntry = "AfterChange";        // REG_SZ; empty: off

RotationOptions LoadRotationOptions(ProfileStore& profile);
void SaveRotationOptions(ProfileStore& profile, const RotationOptions& options);

}  // namespace murello

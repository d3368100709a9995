/*
 * Carries the rotation options between a RotationOptions and the profile's "Options" section.
 * Loading only peeks, so it creates no key, and it turns whatever is stored into values the
 * program knows. Saving goes through the same store it peeks at to decide which entries to write.
 * Neither direction opens a snapshot or a batch of its own, so a caller that passes a write batch
 * must call Commit itself.
 */
#include "settings/RotationOptionsStore.h"

namespace murello {

namespace {

// Missing, unreadable and 0 all give 0. A stored 2 gives 1, and the next save then writes 1 over
// it.
std::int32_t LoadFlag(ProfileStore& profile, std::string_view entry) {
    return profile.PeekProfileInt(kOptionsSection, entry).value_or(0) != 0 ? 1 : 0;
}

}  // namespace

RotationOptions LoadRotationOptions(ProfileStore& profile) {
    RotationOptions options;
    options.Paused = LoadFlag(profile, kPausedEntry);
    options.Shuffle = LoadFlag(profile, kShuffleEntry);
    options.AllPictureTypes = LoadFlag(profile, kAllPictureTypesEntry);
    options.PerMonitor = LoadFlag(profile, kPerMonitorEntry);
    options.MatchOrientation = LoadFlag(profile, kMatchOrientationEntry);
    options.PauseFullScreen = LoadFlag(profile, kPauseFullScreenEntry);
    options.PauseOnBattery = LoadFlag(profile, kPauseOnBatteryEntry);
    options.QuietNoPictures = LoadFlag(profile, kQuietNoPicturesEntry);
    options.BlurredBars = LoadFlag(profile, kBlurredBarsEntry);
    options.DesktopMenu = LoadFlag(profile, kDesktopMenuEntry);
    options.HotKeys = LoadFlag(profile, kHotKeysEntry);
    options.FavouritesOnly = LoadFlag(profile, kFavouritesOnlyEntry);
    // An order this program does not know is the listing's own.
    const std::uint32_t order = profile.PeekProfileInt(kOptionsSection, kOrderEntry).value_or(OrderAsListed);
    // The test is made on the unsigned number, before the cast: a stored -1 reads as 0xFFFFFFFF
    // and fails it, so no negative order gets through.
    options.Order = order < kOrderCount ? static_cast<std::int32_t>(order) : OrderAsListed;
    options.AfterChange = profile.PeekProfileString(kOptionsSection, kAfterChangeEntry).value_or("");
    return options;
}

void SaveRotationOptions(ProfileStore& profile, const RotationOptions& options) {
    // These three are written on each save, 0 included, even when all options are off.
    profile.WriteProfileInt(kOptionsSection, kPausedEntry, options.Paused);
    profile.WriteProfileInt(kOptionsSection, kShuffleEntry, options.Shuffle);
    profile.WriteProfileInt(kOptionsSection, kAllPictureTypesEntry, options.AllPictureTypes);
    // Written only once set, so that a profile of a program without these options stays as it was.
    for (const auto& [entry, value] :
         {std::pair{kPerMonitorEntry, options.PerMonitor},
          std::pair{kMatchOrientationEntry, options.MatchOrientation},
          std::pair{kPauseFullScreenEntry, options.PauseFullScreen},
          std::pair{kPauseOnBatteryEntry, options.PauseOnBattery},
          std::pair{kQuietNoPicturesEntry, options.QuietNoPictures},
          std::pair{kBlurredBarsEntry, options.BlurredBars},
          std::pair{kDesktopMenuEntry, options.DesktopMenu}, std::pair{kHotKeysEntry, options.HotKeys},
          std::pair{kOrderEntry, options.Order}, std::pair{kFavouritesOnlyEntry, options.FavouritesOnly}}) {
        // The peek asks whether the entry exists, not what it holds. With HotKeys stored as 1 and
        // now 0, the 0 must be written, or the next load would turn it on again.
        if (value != 0 || profile.PeekProfileInt(kOptionsSection, entry)) {
            profile.WriteProfileInt(kOptionsSection, entry, value);
        }
    }
    // An emptied text likewise has to replace a stored one, or the old text would come back at the
    // next load.
    if (!options.AfterChange.empty() || profile.PeekProfileString(kOptionsSection, kAfterChangeEntry)) {
        profile.WriteProfileString(kOptionsSection, kAfterChangeEntry, options.AfterChange);
    }
}

}  // namespace murello

#include "settings/RotationOptionsStore.h"

namespace murello {

namespace {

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
    return options;
}

void SaveRotationOptions(ProfileStore& profile, const RotationOptions& options) {
    profile.WriteProfileInt(kOptionsSection, kPausedEntry, options.Paused);
    profile.WriteProfileInt(kOptionsSection, kShuffleEntry, options.Shuffle);
    profile.WriteProfileInt(kOptionsSection, kAllPictureTypesEntry, options.AllPictureTypes);
    // Written only once set, so that a profile of a program without the option stays as it was.
    if (options.PerMonitor != 0 || profile.PeekProfileInt(kOptionsSection, kPerMonitorEntry)) {
        profile.WriteProfileInt(kOptionsSection, kPerMonitorEntry, options.PerMonitor);
    }
}

}  // namespace murello

#include "settings/RotationSettingsStore.h"

#include <cstdint>

namespace murello {

namespace {

// A stored -1 counts as no value: the field gets its default. Any other number is read again with the
// field's own default and taken.
std::int32_t LoadInt(ProfileStore& profile, std::string_view entry, std::int32_t defaultValue) {
    if (profile.GetProfileInt(kSettingsSection, entry, -1) == 0xFFFFFFFFu) {
        return defaultValue;
    }
    return static_cast<std::int32_t>(profile.GetProfileInt(kSettingsSection, entry, defaultValue));
}

}  // namespace

RotationSettings LoadRotationSettings(ProfileStore& profile, const std::string& defaultStartPath) {
    RotationSettings s;
    s.IncludeSubfolders = LoadInt(profile, kIncludeSubfoldersEntry, 0);
    s.AutoRun = LoadInt(profile, kAutoRunEntry, 1);
    s.Minute = LoadInt(profile, kMinuteEntry, 10);
    s.Hour = LoadInt(profile, kHourEntry, 0);
    if (profile.GetProfileString(kSettingsSection, kStartPathEntry, defaultStartPath) == defaultStartPath) {
        s.StartPath = defaultStartPath;
    } else {
        s.StartPath = profile.GetProfileString(kSettingsSection, kStartPathEntry, defaultStartPath);
    }
    s.Layout = LoadInt(profile, kLayoutEntry, 0);
    s.Seconds = LoadInt(profile, kSecondsEntry, 0);
    return s;
}

void SaveRotationSettings(ProfileStore& profile, const RotationSettings& settings) {
    profile.WriteProfileInt(kSettingsSection, kIncludeSubfoldersEntry, settings.IncludeSubfolders);
    profile.WriteProfileInt(kSettingsSection, kAutoRunEntry, settings.AutoRun);
    profile.WriteProfileInt(kSettingsSection, kMinuteEntry, settings.Minute);
    profile.WriteProfileInt(kSettingsSection, kHourEntry, settings.Hour);
    profile.WriteProfileString(kSettingsSection, kStartPathEntry, settings.StartPath);
    profile.WriteProfileInt(kSettingsSection, kLayoutEntry, settings.Layout);
    profile.WriteProfileInt(kSettingsSection, kSecondsEntry, settings.Seconds);
}

}  // namespace murello

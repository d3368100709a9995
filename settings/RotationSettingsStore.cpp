#include "settings/RotationSettingsStore.h"

#include <cstdint>

namespace murello {

namespace {

// A stored -1 counts as no value: the field gets its default. Any other number is taken.
std::int32_t LoadInt(ProfileStore& profile, std::string_view entry, std::int32_t defaultValue) {
    const std::uint32_t stored = profile.GetProfileInt(kSettingsSection, entry, -1);
    return stored == 0xFFFFFFFFu ? defaultValue : static_cast<std::int32_t>(stored);
}

}  // namespace

RotationSettings LoadRotationSettings(ProfileStore& store, const std::string& defaultStartPath) {
    // One reading of the profile for all seven values; each is read once.
    ProfileStore profile = store.Snapshot();
    RotationSettings s;
    s.IncludeSubfolders = LoadInt(profile, kIncludeSubfoldersEntry, 0);
    s.AutoRun = LoadInt(profile, kAutoRunEntry, 1);
    s.Minute = LoadInt(profile, kMinuteEntry, 10);
    s.Hour = LoadInt(profile, kHourEntry, 0);
    // The stored text whenever there is one, the empty text included.
    s.StartPath = profile.ReadProfileString(kSettingsSection, kStartPathEntry).value_or(defaultStartPath);
    s.Layout = LoadInt(profile, kLayoutEntry, 0);
    s.Seconds = LoadInt(profile, kSecondsEntry, 0);
    return s;
}

void SaveRotationSettings(ProfileStore& store, const RotationSettings& settings) {
    // One change of the profile for all seven values.
    ProfileStore profile = store.WriteBatch();
    profile.WriteProfileInt(kSettingsSection, kIncludeSubfoldersEntry, settings.IncludeSubfolders);
    profile.WriteProfileInt(kSettingsSection, kAutoRunEntry, settings.AutoRun);
    profile.WriteProfileInt(kSettingsSection, kMinuteEntry, settings.Minute);
    profile.WriteProfileInt(kSettingsSection, kHourEntry, settings.Hour);
    profile.WriteProfileString(kSettingsSection, kStartPathEntry, settings.StartPath);
    profile.WriteProfileInt(kSettingsSection, kLayoutEntry, settings.Layout);
    profile.WriteProfileInt(kSettingsSection, kSecondsEntry, settings.Seconds);
    profile.Commit();
}

}  // namespace murello

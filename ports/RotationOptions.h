#pragma once
// The options beyond the seven settings, in the profile's "Options" section. All off by default: then
// the program behaves as it did before they existed.
#include <cstdint>
#include <string>

namespace murello {

// The walk's order, as stored in "Order". Shuffle, when on, wins over it.
enum OrderCode : std::int32_t {
    OrderAsListed = 0,  // as the file system lists the folder
    OrderByName = 1,    // natural name order, letter case ignored; a folder's pictures, then its subfolders
    OrderNewestFirst = 2,  // by modification time, newest first; a folder's pictures, then its subfolders
};
inline constexpr std::int32_t kOrderCount = 3;

struct RotationOptions {
    std::int32_t Paused = 0;             // no timer-driven change; Next still works
    std::int32_t Shuffle = 0;            // every picture once, in random order, before any repeats
    std::int32_t AllPictureTypes = 0;    // also .jpeg, .jpe, .png and .webp, by their ending
    std::int32_t PerMonitor = 0;         // each monitor its own picture of the walk, fitted to it
    std::int32_t MatchOrientation = 0;   // with PerMonitor: portrait pictures to portrait monitors
    std::int32_t PauseFullScreen = 0;    // a timed change waits while a full-screen window is shown
    std::int32_t PauseOnBattery = 0;     // a timed change waits while the computer runs on battery
    std::int32_t DesktopMenu = 0;        // Windows: "Next desktop background" on the desktop's menu
    std::int32_t HotKeys = 0;            // Windows: the keyboard shortcuts
    std::int32_t QuietNoPictures = 0;    // no desktop notification when the folder has no picture to show
    std::int32_t BlurredBars = 0;        // fitted pictures on a blurred copy of themselves, not black
    std::int32_t Order = OrderAsListed;  // OrderCode
    std::int32_t FavouritesOnly = 0;     // the walk shows only favourites (all pictures while there are none)
    std::string AfterChange = {};  // a command run after each change, the pictures appended; empty: none

    bool operator==(const RotationOptions&) const = default;
};

}  // namespace murello

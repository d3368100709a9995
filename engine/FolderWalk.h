#pragma once
// The folder walk of one worker: listing, matching against ExtensionTable, naming the bitmap, and
// showing one picture.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/EmptyFolder.h"
#include "engine/Notices.h"
#include "engine/RotationWorker.h"
#include "ports/AsciiCase.h"

namespace murello {

// Tried in this order; the first is a shortcut, the other six are the picture endings.
inline constexpr std::array<std::string_view, 7> ExtensionTable = {".LNK", ".BMP", ".GIF", ".JPG",
                                                                   ".TIF", ".PCX", ".TGA"};

// With the option "All picture types" also these, matched as the name's ending only.
inline constexpr std::array<std::string_view, 4> ExtraPictureEndings = {".JPEG", ".JPE", ".PNG", ".WEBP"};

// Whether upperPath ends with one of ExtraPictureEndings.
bool HasExtraPictureEnding(std::string_view upperPath);

// The index of the first ending of ExtensionTable, from first on, contained anywhere in upperPath.
std::optional<std::size_t> MatchEnding(std::string_view upperPath, std::size_t first = 0);

// The bitmap's file name for an upper-cased source path: its file name with the part from the last "."
// replaced by ".bmp" (appended when there is no "."). Empty when the path has no file name.
std::string OutputFileName(std::string_view upperSource);

// The subfolder of the wallpaper folder where a picture is converted before it replaces the one on show.
inline constexpr std::string_view kConvertingFolder = ".converting";

// Why the wallpaper folder cannot take a bitmap of bitmapBytes now: it cannot be written (read-only,
// missing, a file in its place) or its disk has less room than that. No error when it can.
std::error_code CheckWallpaperFolder(const std::filesystem::path& folder, std::uintmax_t bitmapBytes);

enum class WalkEnd { Finished, Stopped };

class PictureListing;
class ShuffleRound;
struct KeptListing;

// A picture found for a monitor, shown once every monitor has one.
struct PendingPicture {
    std::string source;
    std::string upperSource;
    std::string listedName;
    bool portrait = false;  // taller than wide, as shown; only known with "Match orientation"
};

// With "Match orientation": how many pictures the walk looks ahead for one of a monitor's shape before
// that monitor takes any picture.
inline constexpr std::size_t kOrientationLookAhead = 8;

struct WalkContext {
    const WorkerPorts& ports;
    WorkerOptions options;
    std::stop_token stop;
    // Waits for the next tick after a picture; false when the worker is being stopped.
    std::function<bool()> awaitTick;
    // Held while a picture is converted, put in place and applied and its tip posted, so that an old
    // worker that is still converting never meets the new one in the wallpaper folder.
    std::mutex& desktopLock;
    std::filesystem::path wallpaperFolder;
    Notices& notices;

    // Set: the walk lists the pictures here instead of showing them (the shuffle's pass).
    PictureListing* collect = nullptr;
    // Set while shuffling: the round, kept across passes.
    ShuffleRound* round = nullptr;
    // While shuffling: the pass's listing, kept for the next passes while a watch that covers the tree
    // sees no change (a watched tree is trusted) and the walk's options stay as they were.
    std::shared_ptr<KeptListing> kept{};
    std::mt19937_64 random{};  // seeded by the worker when it first shuffles

    // Per walk: where it started, the link targets followed, whether a picture was shown.
    std::filesystem::path startCanonical{};
    std::vector<std::filesystem::path> followedLinks{};
    bool showedPicture = false;
    // Per walk, for the report of a walk that found nothing: files looked at, pictures matched, files
    // that "All picture types" would have taken while it was off, and whether the start folder could be
    // listed at all.
    std::size_t filesSeen = 0;
    std::size_t picturesFound = 0;
    std::uint32_t otherTypeFiles = 0;
    bool startUnlisted = false;

    // With "A picture per monitor": the pictures found since the last set was shown, a slot per monitor in
    // the monitors' order, and those found that suit no open slot (the look-ahead); kept over the end of
    // a walk, so that the next walk completes the set.
    std::vector<std::optional<PendingPicture>> pendingSet{};
    std::vector<PendingPicture> spare{};
    bool setShownThisWalk = false;

    // "Favourites only": the favourites as they were when a walk that kept to them found none in the
    // folder (until they change, the whole folder is shown), and the pictures this walk passed over.
    std::optional<std::uint64_t> noFavouriteHere{};
    std::size_t favouritesPassedOver = 0;
    // While a change of the history is shown: it is not recorded again.
    bool replaying = false;
};

// Why the walk context last ran found no picture, when it found none at all (a folder whose pictures
// all failed to convert is not reported here).
std::optional<EmptyFolder> EmptyFolderOf(const std::string& startPath, const WalkContext& context);

// One walk over startPath (UTF-8), with subfolders while IncludeSubfolders is set.
WalkEnd WalkOnce(const std::string& startPath, WalkContext& context);

// Walks one folder and, through itself, its subfolders; canonical is the folder's resolved path.
WalkEnd WalkFolder(const std::filesystem::path& folder, const std::filesystem::path& canonical,
                   WalkContext& context);

// One pass of the shuffle: shows a picture that the round has not shown, from the kept listing or, when
// there is none that can be trusted, from a new listing of every picture of the walk.
WalkEnd ShuffleOnce(const std::string& startPath, WalkContext& context);

// Shows one picture: source as found (listed path or shortcut target), upperSource for naming, the
// entry's listed name for the tip. Waits for the tick afterwards; a new layout asked for meanwhile
// shows it again first.
WalkEnd ShowPicture(const std::string& source, const std::string& upperSource, const std::string& listedName,
                    WalkContext& context);

// Shows set (set[i] on monitor i, taken again in turn when it is shorter) and awaits the tick.
WalkEnd ShowMonitorSet(std::vector<PendingPicture> set, WalkContext& context);

// The worker's thread: walks for ever until stop. An entry whose work throws is passed over with one line
// said; a walk that throws is followed by the idle pause. 0 when stopped, 1 when the worker could not
// start at all.
unsigned RotationThreadProc(std::stop_token stop, const WorkerPorts& ports, const WorkerOptions& options,
                            std::mutex& desktopLock, Notices& notices);

}  // namespace murello

#include "engine/FolderWalk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "engine/ApplyWallpaper.h"
#include "engine/CommandSplit.h"
#include "engine/NaturalOrder.h"
#include "engine/PictureListing.h"
#include "engine/ShuffleRound.h"
#include "engine/SpannedComposite.h"
#include "ports/Layout.h"
#include "ports/PathText.h"
#include "ports/RotationOptions.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

// Keys of the notices about the wallpaper folder and the desktop, forgotten once a picture is shown again.
constexpr std::string_view kFolderNotice = "folder ";
constexpr std::string_view kRefusedNotice = "refused";

}  // namespace

std::optional<std::size_t> MatchEnding(std::string_view upperPath, std::size_t first) {
    for (std::size_t i = first; i < ExtensionTable.size(); ++i) {
        if (upperPath.find(ExtensionTable[i]) != std::string_view::npos) {
            return i;
        }
    }
    return std::nullopt;
}

bool HasExtraPictureEnding(std::string_view upperPath) {
    return std::any_of(ExtraPictureEndings.begin(), ExtraPictureEndings.end(),
                       [upperPath](std::string_view ending) { return upperPath.ends_with(ending); });
}

std::string OutputFileName(std::string_view upperSource) {
    const std::string name = Utf8FromPath(PathFromUtf8(upperSource).filename());
    if (name.empty()) {
        return name;
    }
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".bmp";
}

namespace {

// Whether path is base or lies below it (both canonical).
bool IsWithin(const fs::path& path, const fs::path& base) {
    if (base.empty()) {
        return false;
    }
    auto [baseEnd, pathEnd] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    // A trailing separator of base shows as an empty last component.
    return baseEnd == base.end() || (std::next(baseEnd) == base.end() && baseEnd->empty());
}

fs::path Canonical(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? fs::path() : canonical;
}

// Deletes every file of folder but keep; folders stay. Failures are ignored.
void RemoveFilesBut(const fs::path& folder, const fs::path& keep) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if (!it->is_directory(kindError) && it->path().filename() != keep.filename()) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

}  // namespace

std::error_code CheckWallpaperFolder(const fs::path& folder, std::uintmax_t bitmapBytes) {
    std::error_code error;
    // A folder entry of our own shows a folder that cannot be written (read-only, gone, a file in its
    // place) with the system's own reason.
    const fs::path probe = folder / ".murello-probe";
    fs::create_directory(probe, error);
    if (error) {
        return error;
    }
    fs::remove(probe, error);
    const fs::space_info space = fs::space(folder, error);
    if (!error && space.available < bitmapBytes) {
        return std::make_error_code(std::errc::no_space_on_device);
    }
    return {};
}

namespace {

// A conversion that wrote no bitmap: when the cause is the wallpaper folder's (read-only, full), says so
// once per cause; a picture that cannot be read says nothing, as ever.
void NoteFailedConversion(WalkContext& context) {
    std::error_code cause;
    if (context.options.checkFolder) {
        cause = context.options.checkFolder(context.wallpaperFolder);
    } else {
        const Size screen = context.ports.desktop.ScreenSize();
        const std::uintmax_t bitmapBytes =
            54 + 3 * static_cast<std::uintmax_t>(std::max(screen.width, 1)) * std::max(screen.height, 1);
        cause = CheckWallpaperFolder(context.wallpaperFolder, bitmapBytes);
    }
    if (cause) {
        context.notices.SayOnce(
            std::string(kFolderNotice) + cause.category().name() + ":" + std::to_string(cause.value()),
            "the wallpaper folder " + Utf8FromPath(context.wallpaperFolder) +
                " cannot take the next picture (" + cause.message() + "); the wallpaper on show stays");
    }
}

// A picture is on show again: what kept the ones before it from being shown is said again when it recurs.
void NoteShown(WalkContext& context) {
    context.notices.Forget(std::string(kFolderNotice));
    context.notices.Forget(std::string(kRefusedNotice));
}

// The desktop did not take a bitmap: the one on show stays, with its file, and the walk goes on as after
// a picture that could not be converted.
void NoteRefused(WalkContext& context) {
    context.notices.SayOnce(std::string(kRefusedNotice),
                            "the desktop refused the new wallpaper; the one on show stays");
}

// After a change: the command of "AfterChange" with the pictures now on show appended, started on its
// own. One that cannot be split or started is said once (until it is changed).
void RunAfterChange(const std::vector<std::string>& pictures, WalkContext& context) {
    const std::string command = context.ports.settings.AfterChange();
    if (command.empty() || context.ports.launcher == nullptr) {
        return;
    }
    const std::string key = "after change " + command;
    std::optional<std::vector<std::string>> argv = SplitCommand(command);
    if (!argv || argv->empty()) {
        context.notices.SayOnce(key, "the command after each change (" + command +
                                         ") cannot be split into arguments: a quote is left open");
        return;
    }
    argv->insert(argv->end(), pictures.begin(), pictures.end());
    if (const std::string why = context.ports.launcher->StartDetached(*argv); !why.empty()) {
        context.notices.SayOnce(key,
                                "the command after each change (" + command + ") cannot be started: " + why);
    }
}

// Where a picture's bitmap goes in the wallpaper folder (prefix: the monitor's), or nothing when the
// picture is passed over (gone, one of our own bitmaps, a name too long).
std::optional<fs::path> OutputFor(const std::string& source, const std::string& upperSource,
                                  std::string_view prefix, WalkContext& context) {
    std::error_code error;
    // A link or shortcut into the wallpaper folder names a bitmap of ours, which the next picture deletes.
    // A name cut to fit would be a wrong name.
    if (!fs::exists(PathFromUtf8(source), error) ||
        IsWithin(Canonical(PathFromUtf8(source)), context.wallpaperFolder)) {
        return std::nullopt;
    }
    const std::string name = OutputFileName(upperSource);
    const std::string outputName = std::string(prefix) + name;
    const fs::path output = context.wallpaperFolder / PathFromUtf8(outputName);
    if (name.empty() || outputName.size() > context.options.maxNameBytes ||
        Utf8FromPath(output).size() > context.options.maxPathBytes) {
        return std::nullopt;
    }
    return output;
}

enum class ShowEnd { Shown, PassedOver, Stopped };

// Puts one picture on show, without the wait.
ShowEnd ShowOnce(const std::string& source, const std::string& upperSource, const std::string& listedName,
                 WalkContext& context) {
    std::error_code error;
    const std::optional<fs::path> found = OutputFor(source, upperSource, "", context);
    if (!found) {
        return ShowEnd::PassedOver;
    }
    const fs::path& output = *found;
    // Converted in a subfolder under the same name first: the bitmap on show and the folder stay as they
    // are until a whole bitmap is there, whatever ends the conversion (a damaged picture, a full disk, a
    // kill). A folder of its own, so that no picture's name can meet it.
    const fs::path converting = context.wallpaperFolder / kConvertingFolder;
    const fs::path temp = converting / output.filename();
    const WorkerPorts& ports = context.ports;
    {
        std::lock_guard lock(context.desktopLock);
        if (context.stop.stop_requested()) {
            return ShowEnd::Stopped;
        }
        // Whatever a killed conversion left there.
        RemoveFilesBut(converting, fs::path());
        fs::create_directory(converting, error);
        bool converted =
            ports.prepare(source, Utf8FromPath(temp), Size{}).has_value() && fs::is_regular_file(temp, error);
        // Checked right before applying: a worker being stopped (for a new folder, or before the user's
        // wallpaper is put back) applies nothing more and names nothing more.
        if (context.stop.stop_requested()) {
            fs::remove(temp, error);
            return ShowEnd::Stopped;
        }
        // A folder of that name would refuse the bitmap after the one on show is gone.
        converted = converted && !fs::is_directory(output, error);
        if (converted) {
            fs::rename(temp, output, error);  // replaces a bitmap of the same name in one step
            converted = !error;
        }
        const bool refused =
            converted && !ApplyWallpaper(ports.desktop, Utf8FromPath(output), ports.settings.Layout());
        if (!converted) {
            fs::remove(temp, error);
            NoteFailedConversion(context);
        } else if (refused) {
            NoteRefused(context);
        } else {
            // Only once the desktop names the new bitmap: the one before it, and files that others put
            // here. Whenever the process ends, the desktop names a whole bitmap that exists.
            RemoveFilesBut(context.wallpaperFolder, output);
            NoteShown(context);
            RunAfterChange({source}, context);
        }
        // A refused picture is not on show: the status, the history and the tip keep the one that is.
        // One that could not be converted still names itself in the tip, but is not on show either.
        if (converted && !refused) {
            ports.settings.SetShownPicture(source);
            if (ports.lists != nullptr && !context.replaying) {
                ports.lists->RecordShown({source});
            }
        }
        if (!refused) {
            ports.tips.PostTip("Wallpaper - " + listedName);
        }
    }
    // Waited on as any picture tried: a desktop that refuses every one is not asked again and again.
    context.showedPicture = true;
    return ShowEnd::Shown;
}

}  // namespace

namespace {

// Deletes every file of folder but those in keep; folders stay.
void RemoveFilesOutside(const fs::path& folder, const std::vector<fs::path>& keep) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        const fs::path name = it->path().filename();
        if (!it->is_directory(kindError) &&
            std::none_of(keep.begin(), keep.end(),
                         [&name](const fs::path& k) { return k.filename() == name; })) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// Puts one picture on show spanned over monitors (two or more), without the wait: filled over the box
// around them all, and each monitor given its own part of that one bitmap.
ShowEnd ShowSpannedOnce(const std::string& source, const std::string& upperSource,
                        const std::string& listedName, const std::vector<Rect>& monitors,
                        WalkContext& context) {
    const std::optional<fs::path> whole = OutputFor(source, upperSource, "", context);
    std::vector<fs::path> outputs;
    for (std::size_t i = 0; whole && i < monitors.size(); ++i) {
        if (std::optional<fs::path> part =
                OutputFor(source, upperSource, std::to_string(i + 1) + "-", context)) {
            outputs.push_back(*part);
        } else {
            return ShowEnd::PassedOver;
        }
    }
    if (!whole) {
        return ShowEnd::PassedOver;
    }
    const WorkerPorts& ports = context.ports;
    const fs::path converting = context.wallpaperFolder / kConvertingFolder;
    const Rect box = BoundingRect(monitors);
    std::lock_guard lock(context.desktopLock);
    if (context.stop.stop_requested()) {
        return ShowEnd::Stopped;
    }
    std::error_code error;
    RemoveFilesBut(converting, fs::path());
    fs::create_directory(converting, error);
    const fs::path temp = converting / whole->filename();
    bool converted =
        ports.prepare(source, Utf8FromPath(temp), Size{box.right - box.left, box.bottom - box.top})
            .has_value() &&
        fs::is_regular_file(temp, error);
    std::vector<DesktopWallpaper::MonitorPicture> parts;
    for (std::size_t i = 0; converted && i < monitors.size(); ++i) {
        parts.push_back({monitors[i], Utf8FromPath(converting / outputs[i].filename())});
    }
    std::string why;
    converted = converted && CutSpannedParts(Utf8FromPath(temp), parts, WriteFile, why);
    fs::remove(temp, error);
    if (context.stop.stop_requested()) {
        RemoveFilesBut(converting, fs::path());
        return ShowEnd::Stopped;
    }
    for (std::size_t i = 0; converted && i < parts.size(); ++i) {
        converted = !fs::is_directory(outputs[i], error);
        if (converted) {
            fs::rename(PathFromUtf8(parts[i].path), outputs[i], error);
            converted = !error;
        }
        parts[i].path = Utf8FromPath(outputs[i]);
    }
    const bool refused = converted && !ApplyMonitorWallpapers(ports.desktop, parts, ports.settings.Layout());
    if (!converted) {
        RemoveFilesBut(converting, fs::path());
        NoteFailedConversion(context);
    } else if (refused) {
        NoteRefused(context);
    } else {
        RemoveFilesOutside(context.wallpaperFolder, outputs);
        NoteShown(context);
    }
    if (converted && !refused) {
        ports.settings.SetShownPicture(source);
    }
    if (!refused) {
        ports.tips.PostTip("Wallpaper - " + listedName);
    }
    context.showedPicture = true;
    return ShowEnd::Shown;
}

// Puts a set on show, one picture per monitor, without the wait. onePicture: the same picture on every
// monitor, each made for its own size, named once in the tip.
ShowEnd ShowSetOnce(const std::vector<PendingPicture>& set, WalkContext& context, bool onePicture = false) {
    const WorkerPorts& ports = context.ports;
    const std::vector<Rect> monitors = ports.desktop.Monitors();
    if (set.empty() || monitors.empty()) {
        return ShowEnd::PassedOver;
    }
    const fs::path converting = context.wallpaperFolder / kConvertingFolder;
    std::lock_guard lock(context.desktopLock);
    if (context.stop.stop_requested()) {
        return ShowEnd::Stopped;
    }
    std::vector<DesktopWallpaper::MonitorPicture> pictures;
    std::vector<fs::path> outputs;
    std::vector<std::string> sources;  // of the pictures on show, in the monitors' order
    std::string names;
    bool anyFound = false;
    bool failed = false;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const PendingPicture& picture = set[i % set.size()];
        const std::optional<fs::path> output =
            OutputFor(picture.source, picture.upperSource, std::to_string(i + 1) + "-", context);
        if (!output) {
            continue;
        }
        anyFound = true;
        const Rect& area = monitors[i];
        std::error_code error;
        RemoveFilesBut(converting, fs::path());
        fs::create_directory(converting, error);
        const fs::path temp = converting / output->filename();
        bool converted = ports
                             .prepare(picture.source, Utf8FromPath(temp),
                                      Size{area.right - area.left, area.bottom - area.top})
                             .has_value() &&
                         fs::is_regular_file(temp, error) && !fs::is_directory(*output, error);
        if (context.stop.stop_requested()) {
            fs::remove(temp, error);
            return ShowEnd::Stopped;
        }
        if (converted) {
            fs::rename(temp, *output, error);
            converted = !error;
        }
        if (!converted) {
            fs::remove(temp, error);
            failed = true;
            continue;
        }
        pictures.push_back({area, Utf8FromPath(*output)});
        outputs.push_back(*output);
        sources.push_back(picture.source);
        if (!onePicture || names.empty()) {
            names += (names.empty() ? "" : " | ") + picture.listedName;
        }
    }
    if (!anyFound) {
        return ShowEnd::PassedOver;
    }
    const bool refused =
        !pictures.empty() && !ApplyMonitorWallpapers(ports.desktop, pictures, ports.settings.Layout());
    if (refused) {
        NoteRefused(context);
    } else if (!pictures.empty()) {
        RemoveFilesOutside(context.wallpaperFolder, outputs);
        NoteShown(context);
        RunAfterChange(onePicture ? std::vector<std::string>{set.front().source} : sources, context);
        ports.tips.PostTip("Wallpaper - " + names);
    }
    if (failed) {
        NoteFailedConversion(context);
    }
    // A refused set is not on show, nor one of which no picture could be converted: the status and the
    // history keep the set that is.
    if (refused || pictures.empty()) {
        context.showedPicture = true;
        return ShowEnd::Shown;
    }
    if (ports.lists != nullptr && !context.replaying) {
        ShownSet shown;
        for (const PendingPicture& picture : set) {
            shown.push_back(picture.source);
        }
        ports.lists->RecordShown(shown);
    }
    // One picture on every monitor is one picture on show.
    ports.settings.SetShownPicture(set.front().source,
                                   onePicture ? std::vector<std::string>{} : std::move(sources));
    context.showedPicture = true;
    return ShowEnd::Shown;
}

// The monitors when the walk gives each its own picture now, else none (and a set begun is dropped).
// A spanned picture covers them all: the option waits.
std::vector<Rect> PerMonitorLayout(WalkContext& context) {
    std::vector<Rect> monitors;
    if (context.ports.settings.PerMonitor() != 0 && context.ports.settings.Layout() != LayoutSpan) {
        monitors = context.ports.desktop.Monitors();
    }
    if (monitors.size() < 2) {
        context.pendingSet.clear();
        context.spare.clear();
        return {};
    }
    context.pendingSet.resize(monitors.size());
    return monitors;
}

bool Portrait(const Rect& r) {
    return std::int64_t{r.bottom} - r.top > std::int64_t{r.right} - r.left;
}

// Puts picture in the first open slot; with match, only one whose monitor has the picture's shape.
bool Place(PendingPicture& picture, const std::vector<Rect>& monitors, bool match, WalkContext& context) {
    for (std::size_t i = 0; i < context.pendingSet.size() && i < monitors.size(); ++i) {
        if (!context.pendingSet[i] && (!match || Portrait(monitors[i]) == picture.portrait)) {
            context.pendingSet[i] = std::move(picture);
            return true;
        }
    }
    return false;
}

bool SetComplete(const WalkContext& context) {
    return std::all_of(context.pendingSet.begin(), context.pendingSet.end(),
                       [](const auto& slot) { return slot.has_value(); });
}

// The slots as a set to show, the open ones filled with the look-ahead's pictures and then with the
// set's own in turn; empty when there is no picture at all. The slots are emptied.
std::vector<PendingPicture> TakeSet(WalkContext& context) {
    std::vector<PendingPicture> set;
    std::vector<PendingPicture> found;
    for (auto& slot : context.pendingSet) {
        if (slot) {
            found.push_back(*slot);
        }
    }
    std::size_t next = 0;
    for (auto& slot : context.pendingSet) {
        if (!slot && !context.spare.empty()) {
            slot = std::move(context.spare.front());
            context.spare.erase(context.spare.begin());
            found.push_back(*slot);
        }
    }
    if (found.empty()) {
        context.pendingSet.clear();
        return set;
    }
    for (auto& slot : context.pendingSet) {
        set.push_back(slot ? std::move(*slot) : found[next++ % found.size()]);
    }
    context.pendingSet.clear();
    return set;
}

}  // namespace

namespace {

// Shows one change of the history as it was shown: a picture per monitor when the monitors take one each
// now, else its first picture.
ShowEnd ShowShownSet(const ShownSet& shown, WalkContext& context);

// After a tick: while Previous was asked for, or the history is being walked forward again, its changes
// are shown, each until the next tick. Finished once the latest change is on show again and the next
// tick comes: the walk then goes on where it was.
WalkEnd BrowseHistory(WalkContext& context) {
    PictureLists* lists = context.ports.lists;
    if (lists == nullptr) {
        return WalkEnd::Finished;
    }
    std::optional<ShownSet> current;
    for (;;) {
        const bool redraw = current && context.ports.settings.TakeRedraw();
        const bool back = !redraw && context.ports.settings.TakePrevious();
        if (!redraw) {
            std::optional<ShownSet> next = back                        ? lists->StepBack()
                                           : lists->History().back > 0 ? lists->StepForward()
                                                                       : std::nullopt;
            if (!next && !back) {
                return WalkEnd::Finished;
            }
            // Nothing further back: what is on show stays until the next tick.
            if (next) {
                current = std::move(next);
            }
        }
        if (current) {
            context.replaying = true;
            const ShowEnd end = ShowShownSet(*current, context);
            context.replaying = false;
            if (end == ShowEnd::Stopped) {
                return WalkEnd::Stopped;
            }
        }
        if (!context.awaitTick() || context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
}

// Shows with show, then waits for the tick; a new layout asked for meanwhile shows it again first.
template <typename Show>
WalkEnd ShowAndWait(Show show, WalkContext& context) {
    for (;;) {
        const ShowEnd end = show();
        if (end == ShowEnd::PassedOver) {
            return WalkEnd::Finished;
        }
        if (end == ShowEnd::Stopped || !context.awaitTick() || context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
        // A new layout: the same picture again, at once, before the next wait.
        if (!context.ports.settings.TakeRedraw()) {
            return BrowseHistory(context);
        }
    }
}

ShowEnd ShowShownSet(const ShownSet& shown, WalkContext& context) {
    std::vector<PendingPicture> set;
    for (const std::string& source : shown) {
        set.push_back({source, UpperAscii(source), Utf8FromPath(PathFromUtf8(source).filename())});
    }
    if (PerMonitorLayout(context).empty()) {
        set.resize(1);
        return ShowOnce(set.front().source, set.front().upperSource, set.front().listedName, context);
    }
    return ShowSetOnce(set, context);
}

}  // namespace

WalkEnd ShowMonitorSet(std::vector<PendingPicture> set, WalkContext& context) {
    context.setShownThisWalk = true;
    return ShowAndWait([&] { return ShowSetOnce(set, context); }, context);
}

namespace {

bool SameSizes(const std::vector<Rect>& monitors) {
    return std::all_of(monitors.begin(), monitors.end(), [&monitors](const Rect& m) {
        const Rect& first = monitors.front();
        return m.right - m.left == first.right - first.left && m.bottom - m.top == first.bottom - first.top;
    });
}

// One picture for all monitors, placed as the layout asks at the time it is shown: spanned over them;
// filled or stretched on each monitor of its own size when their sizes differ; else one bitmap that the
// desktop shows on each.
ShowEnd ShowSingleOnce(const std::string& source, const std::string& upperSource,
                       const std::string& listedName, WalkContext& context) {
    const std::int32_t layout = context.ports.settings.Layout();
    if (layout == LayoutSpan || layout == LayoutFill || layout == LayoutStretch) {
        const std::vector<Rect> monitors = context.ports.desktop.Monitors();
        if (monitors.size() >= 2 && layout == LayoutSpan) {
            return ShowSpannedOnce(source, upperSource, listedName, monitors, context);
        }
        if (monitors.size() >= 2 && !SameSizes(monitors)) {
            return ShowSetOnce({PendingPicture{source, upperSource, listedName}}, context, true);
        }
    }
    return ShowOnce(source, upperSource, listedName, context);
}

}  // namespace

WalkEnd ShowPicture(const std::string& source, const std::string& upperSource, const std::string& listedName,
                    WalkContext& context) {
    if (const std::vector<Rect> monitors = PerMonitorLayout(context); !monitors.empty()) {
        const bool match = context.ports.settings.MatchOrientation() != 0 && context.ports.pictureSize;
        PendingPicture picture{source, upperSource, listedName};
        if (match) {
            const std::optional<Size> size = context.ports.pictureSize(source);
            picture.portrait = size && size->height > size->width;
        }
        if (!Place(picture, monitors, match, context)) {
            context.spare.push_back(std::move(picture));
            // Looked far enough: the first open monitor takes the oldest picture, whatever its shape.
            if (context.spare.size() > kOrientationLookAhead) {
                Place(context.spare.front(), monitors, false, context);
                context.spare.erase(context.spare.begin());
            }
        }
        if (!SetComplete(context)) {
            return WalkEnd::Finished;
        }
        std::vector<PendingPicture> set = TakeSet(context);
        // The look-ahead's pictures go first into the next set.
        context.pendingSet.resize(monitors.size());
        std::vector<PendingPicture> spare;
        spare.swap(context.spare);
        for (PendingPicture& waiting : spare) {
            if (!Place(waiting, monitors, match, context)) {
                context.spare.push_back(std::move(waiting));
            }
        }
        return ShowMonitorSet(std::move(set), context);
    }
    return ShowAndWait([&] { return ShowSingleOnce(source, upperSource, listedName, context); }, context);
}

namespace {

// Whether "Favourites only" keeps to the favourites now: there are some, and in the folder as far as the
// last walk could tell.
bool KeepsToFavourites(const PictureLists& lists, const std::optional<std::uint64_t>& noFavouriteHere) {
    return lists.FavouriteCount() != 0 && noFavouriteHere != lists.FavouritesGeneration();
}

// Where the walk goes with a picture it found: shown, or listed for the shuffle.
WalkEnd TakePicture(const std::string& full, const std::string& source, const std::string& upperSource,
                    const std::string& listedName, WalkContext& context) {
    ++context.picturesFound;
    if (const PictureLists* lists = context.ports.lists) {
        if (lists->IsExcluded(source)) {
            return WalkEnd::Finished;
        }
        // Read at each picture: turned on, it holds from the next picture on.
        if (context.ports.settings.FavouritesOnly() != 0 &&
            KeepsToFavourites(*lists, context.noFavouriteHere) && !lists->IsFavourite(source)) {
            ++context.favouritesPassedOver;
            return WalkEnd::Finished;
        }
    }
    if (context.collect != nullptr) {
        context.collect->Add(full, source == full ? std::string_view() : std::string_view(source));
        return WalkEnd::Finished;
    }
    return ShowPicture(source, upperSource, listedName, context);
}

WalkEnd MatchFile(const fs::path& path, const std::string& listedName, WalkContext& context) {
    const std::string full = Utf8FromPath(path);
    const std::string upper = UpperAscii(full);
    const bool allTypes = context.ports.settings.AllPictureTypes() != 0;
    std::optional<std::size_t> ending = MatchEnding(upper);
    if (ending == 0) {
        std::string target = full;
        context.ports.links.ResolveShortcut(target);
        const std::string upperTarget = UpperAscii(target);
        if (MatchEnding(upperTarget, 1) || (allTypes && HasExtraPictureEnding(upperTarget))) {
            return TakePicture(full, target, upperTarget, listedName, context);
        }
        ending = MatchEnding(upper, 1);
    }
    if (ending || (allTypes && HasExtraPictureEnding(upper))) {
        return TakePicture(full, full, upper, listedName, context);
    }
    return WalkEnd::Finished;
}

// Whether a file named upperName may be a picture in a folder whose path holds no ending: the endings
// are matched anywhere in the whole path, and none reaches across a separator.
bool NameMayMatch(std::string_view upperName, bool allTypes) {
    return MatchEnding(upperName).has_value() || (allTypes && HasExtraPictureEnding(upperName));
}

// One file entry. Whatever its work throws (a port, the conversion, memory) passes over this entry
// alone, said once: the rotation goes on with the next.
WalkEnd MatchEntry(const fs::path& path, WalkContext& context) {
    try {
        return MatchFile(path, Utf8FromPath(path.filename()), context);
    } catch (...) {
        const std::string error = CurrentErrorText();
        std::string name;
        try {
            name = Utf8FromPath(path);
        } catch (...) {
            name = "a picture";
        }
        context.notices.SayOnce("entry " + name, "passed over " + name + ": " + error);
        return WalkEnd::Finished;
    }
}

// Whether the walk goes into the subfolder at path, reached from the folder whose canonical path is
// parentCanonical. Records the link targets it follows.
bool EnterSubfolder(const fs::directory_entry& entry, const fs::path& parentCanonical, fs::path& canonical,
                    WalkContext& context) {
    const fs::path& path = entry.path();
    // Only a link can lead elsewhere: a plain subfolder of a resolved folder is resolved as it stands,
    // with no call per component of its path.
    std::error_code linkError;
    canonical =
        entry.is_symlink(linkError) || linkError ? Canonical(path) : parentCanonical / path.filename();
    if (canonical.empty() || canonical == context.wallpaperFolder) {
        return false;
    }
    const auto wasFollowed = [&context](const fs::path& target) {
        return std::find(context.followedLinks.begin(), context.followedLinks.end(), target) !=
               context.followedLinks.end();
    };
    if (canonical == parentCanonical / path.filename()) {
        // A plain subfolder: a tree has no loops, but a link may have led into it before.
        return !wasFollowed(canonical);
    }
    // Reached through a link or junction: taken only when it leads outside everything walked so far.
    if (IsWithin(canonical, context.startCanonical)) {
        return false;
    }
    for (const fs::path& followed : context.followedLinks) {
        if (IsWithin(canonical, followed)) {
            return false;
        }
    }
    context.followedLinks.push_back(canonical);
    return true;
}

}  // namespace

namespace {

WalkEnd TakeFile(const fs::path& path, bool folderHasEnding, WalkContext& context) {
    ++context.filesSeen;
    const bool allTypes = context.ports.settings.AllPictureTypes() != 0;
    const std::string upperName = UpperAscii(Utf8FromPath(path.filename()));
    // Counted for the report of a walk that finds nothing (what the option would show).
    if (!allTypes && HasExtraPictureEnding(upperName)) {
        ++context.otherTypeFiles;
    }
    if (!folderHasEnding && !NameMayMatch(upperName, allTypes)) {
        return WalkEnd::Finished;
    }
    return MatchEntry(path, context);
}

WalkEnd TakeSubfolder(const fs::directory_entry& entry, const fs::path& canonical, WalkContext& context) {
    fs::path subCanonical;
    if (context.ports.settings.IncludeSubfolders() != 0 &&
        EnterSubfolder(entry, canonical, subCanonical, context)) {
        return WalkFolder(entry.path(), subCanonical, context);
    }
    return WalkEnd::Finished;
}

// A start folder that cannot be listed, for the report of a walk that finds nothing.
void NoteUnlistedStart(const std::error_code& error, const fs::path& canonical, WalkContext& context) {
    if (error && canonical == context.startCanonical) {
        context.startUnlisted = true;
    }
}

// With an order: the folder's pictures in that order, then its subfolders in the same order.
WalkEnd WalkFolderInOrder(const fs::path& folder, const fs::path& canonical, bool folderHasEnding,
                          std::int32_t order, WalkContext& context) {
    struct Entry {
        fs::directory_entry entry;
        std::string name;
        fs::file_time_type time;
    };
    std::vector<Entry> files;
    std::vector<Entry> folders;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    NoteUnlistedStart(error, canonical, context);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        Entry entry{*it, Utf8FromPath(it->path().filename()), {}};
        if (order == OrderNewestFirst) {
            entry.time = it->last_write_time(kindError);
        }
        (it->is_directory(kindError) ? folders : files).push_back(std::move(entry));
        if (context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
    const auto before = [order](const Entry& a, const Entry& b) {
        if (order == OrderNewestFirst && a.time != b.time) {
            return a.time > b.time;
        }
        return NaturalLess(a.name, b.name);
    };
    std::sort(files.begin(), files.end(), before);
    std::sort(folders.begin(), folders.end(), before);
    for (const Entry& file : files) {
        if (TakeFile(file.entry.path(), folderHasEnding, context) == WalkEnd::Stopped ||
            context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
    for (const Entry& sub : folders) {
        if (TakeSubfolder(sub.entry, canonical, context) == WalkEnd::Stopped ||
            context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
    return WalkEnd::Finished;
}

}  // namespace

WalkEnd WalkFolder(const fs::path& folder, const fs::path& canonical, WalkContext& context) {
    // Most entries of most folders are no pictures: when the folder's own path holds no ending, a file
    // is looked at by its name alone before its whole path is built.
    const bool folderHasEnding = MatchEnding(UpperAscii(Utf8FromPath(folder))).has_value();
    // Shuffled, the order of the listing makes no difference.
    const std::int32_t order = context.collect != nullptr ? OrderAsListed : context.ports.settings.Order();
    if (order != OrderAsListed) {
        return WalkFolderInOrder(folder, canonical, folderHasEnding, order, context);
    }
    std::error_code error;
    fs::directory_iterator it(folder, error);
    NoteUnlistedStart(error, canonical, context);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code kindError;
        if ((it->is_directory(kindError)
                 ? TakeSubfolder(*it, canonical, context)
                 : TakeFile(it->path(), folderHasEnding, context)) == WalkEnd::Stopped) {
            return WalkEnd::Stopped;
        }
        if (context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
    return WalkEnd::Finished;
}

std::optional<EmptyFolder> EmptyFolderOf(const std::string& startPath, const WalkContext& context) {
    if (context.showedPicture || context.picturesFound > 0) {
        return std::nullopt;
    }
    EmptyFolder report{startPath};
    std::error_code error;
    if (context.startCanonical.empty() || !fs::is_directory(context.startCanonical, error)) {
        report.cause = EmptyCause::Missing;
    } else if (context.startUnlisted) {
        report.cause = EmptyCause::Unreadable;
    } else if (context.filesSeen == 0) {
        report.cause = EmptyCause::Empty;
    } else if (context.otherTypeFiles > 0) {
        report.cause = EmptyCause::TypesOff;
        report.otherTypes = context.otherTypeFiles;
    } else {
        report.cause = EmptyCause::OtherTypes;
    }
    return report;
}

WalkEnd WalkOnce(const std::string& startPath, WalkContext& context) {
    context.showedPicture = false;
    context.filesSeen = 0;
    context.picturesFound = 0;
    context.otherTypeFiles = 0;
    context.startUnlisted = false;
    context.setShownThisWalk = false;
    context.followedLinks.clear();
    const fs::path start = PathFromUtf8(startPath);
    context.startCanonical = Canonical(start);
    if (context.startCanonical.empty() || context.startCanonical == context.wallpaperFolder) {
        return WalkEnd::Finished;
    }
    const WalkEnd end = WalkFolder(start, context.startCanonical, context);
    // A folder with fewer pictures than monitors: they are shown, taken again in turn. Otherwise a set
    // begun goes on with the next walk's first pictures.
    if (end == WalkEnd::Finished && context.collect == nullptr && !context.setShownThisWalk &&
        (!context.pendingSet.empty() || !context.spare.empty())) {
        std::vector<PendingPicture> set = TakeSet(context);
        if (!set.empty()) {
            return ShowMonitorSet(std::move(set), context);
        }
    }
    return end;
}

struct KeptListing {
    PictureListing pictures;
    std::vector<std::uint32_t> open;  // the pictures the round has not shown, see ShuffleRound::Draw
    std::unique_ptr<FolderWatch> watch;
    std::string startPath;
    std::int32_t subfolders = 0;
    std::int32_t allTypes = 0;
};

namespace {

// The listing of the last pass while nothing it depends on has changed, else null.
KeptListing* TrustedListing(const std::string& startPath, WalkContext& context) {
    KeptListing* kept = context.kept.get();
    SharedSettings& settings = context.ports.settings;
    if (kept == nullptr || context.round == nullptr || kept->startPath != startPath ||
        kept->subfolders != settings.IncludeSubfolders() || kept->allTypes != settings.AllPictureTypes() ||
        kept->watch->Changed()) {
        return nullptr;
    }
    return kept;
}

// Lists every picture of the walk. Kept in the context when a watch covers the tree; the watch begins
// before the walk, so that a change while it lists is seen at the next pass.
WalkEnd ListPictures(const std::string& startPath, WalkContext& context, std::shared_ptr<KeptListing>& out) {
    context.kept.reset();  // the old listing's memory goes before the new one grows
    auto listing = std::make_shared<KeptListing>();
    listing->startPath = startPath;
    listing->subfolders = context.ports.settings.IncludeSubfolders();
    listing->allTypes = context.ports.settings.AllPictureTypes();
    if (context.ports.watcher != nullptr) {
        try {
            listing->watch = context.ports.watcher->Watch(startPath, listing->subfolders != 0, [] {});
        } catch (...) {
            listing->watch.reset();  // listed anew at each pass, as without a watch
        }
        if (listing->watch && !listing->watch->CoversTree()) {
            listing->watch.reset();
        }
    }
    context.collect = &listing->pictures;
    WalkEnd end = WalkEnd::Finished;
    try {
        end = WalkOnce(startPath, context);
    } catch (...) {
        context.collect = nullptr;
        throw;
    }
    context.collect = nullptr;
    if (end == WalkEnd::Stopped || context.round == nullptr) {
        return end;
    }
    listing->pictures.Trim();
    std::vector<std::uint64_t> keys(listing->pictures.Size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i] = PictureKey(listing->pictures.Listed(i));
    }
    listing->open = context.round->BeginDraw(keys);
    out = std::move(listing);
    return end;
}

}  // namespace

WalkEnd ShuffleOnce(const std::string& startPath, WalkContext& context) {
    context.showedPicture = false;
    std::shared_ptr<KeptListing> listing;
    if (TrustedListing(startPath, context) != nullptr) {
        listing = context.kept;
    } else if (const WalkEnd listed = ListPictures(startPath, context, listing);
               listed == WalkEnd::Stopped || context.round == nullptr) {
        return listed;
    }
    const std::optional<std::size_t> chosen =
        context.round->Draw(listing->open, listing->pictures.Size(), context.random);
    if (!chosen) {
        context.kept.reset();
        return WalkEnd::Finished;
    }
    const std::string listed = listing->pictures.Listed(*chosen);
    const std::string target = listing->pictures.Target(*chosen);
    // Marked before it is shown: a picture that cannot be shown is not picked again in this round.
    context.round->MarkShown(PictureKey(listed));
    context.round->Save();
    // Without a watch that covers the tree the listing is let go before the wait on show, and the next
    // pass lists anew.
    context.kept = listing->watch ? std::move(listing) : nullptr;
    listing.reset();
    const std::string& source = target.empty() ? listed : target;
    const std::string listedName = Utf8FromPath(PathFromUtf8(listed).filename());
    const WalkEnd end = ShowPicture(source, UpperAscii(source), listedName, context);
    // A pass that only passed a picture over still found some: the next pass tries another at once.
    context.showedPicture = true;
    return end;
}

namespace {

// The options that change a walk, as one walk began with them.
struct WalkOptions {
    std::int32_t subfolders;
    std::int32_t allTypes;
    std::int32_t shuffle;
    std::int32_t order;
    std::int32_t favouritesOnly;
    static WalkOptions Of(const SharedSettings& settings) {
        return {settings.IncludeSubfolders(), settings.AllPictureTypes(), settings.Shuffle(),
                settings.Order(), settings.FavouritesOnly()};
    }
    bool operator==(const WalkOptions&) const = default;
};

// After a walk that showed nothing: no busy loop, but a picture or folder that appears is still taken up
// within about idlePause. With a watch the tree is walked again only when it changed, at a tick, when an
// option that changes the walk changed since the walk began (`walked`: a change made while it ran is not
// missed), or after rewalkPause where the watch does not cover the whole tree; the wait sleeps until one
// of them wakes it.
// When the start folder was last written, as a walk began (nothing when it cannot be had).
std::optional<fs::file_time_type> FolderStamp(const std::string& startPath) {
    std::error_code error;
    const fs::file_time_type stamp = fs::last_write_time(PathFromUtf8(startPath), error);
    return error ? std::nullopt : std::optional(stamp);
}

void IdleAfterEmptyWalk(const WorkerPorts& ports, const WorkerOptions& options, const std::string& startPath,
                        const WalkOptions& walked, const std::optional<fs::file_time_type>& stamp,
                        const std::stop_token& stop) {
    const std::int32_t subfolders = walked.subfolders;
    // Before the watch: the watch's thread may set it until the watch is gone.
    std::atomic<bool> changed{false};
    std::unique_ptr<FolderWatch> watch;
    if (ports.watcher != nullptr) {
        Event& tick = ports.tick;
        try {
            watch = ports.watcher->Watch(startPath, subfolders != 0, [&changed, &tick] {
                changed.store(true);
                tick.WakeAll();
            });
        } catch (...) {
            watch.reset();  // walked again after idlePause, as without a watch
        }
    }
    if (!watch) {
        ports.tick.WaitFor(options.idlePause, stop);
        return;
    }
    // Changed() also catches what the watch saw before the wake was set up.
    const auto worthWalking = [&] {
        return changed.load() || watch->Changed() || WalkOptions::Of(ports.settings) != walked;
    };
    if (!watch->CoversTree()) {
        ports.tick.WaitFor(options.rewalkPause, stop, worthWalking);
        return;
    }
    // A watch that sees the whole tree and reported nothing: the empty result stands, ticks included,
    // for up to a day (not for ever: a wait that long is one more look, not a fault). A tick only looks
    // at the start folder itself: what came in before the watch began, or a folder removed and made
    // anew (which some watches never report), changed its time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::hours(24);
    while (!stop.stop_requested()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ports.tick.WaitFor(left, stop, worthWalking) || worthWalking() ||
            FolderStamp(startPath) != stamp) {
            return;
        }
    }
}

// With "Favourites only" on and no favourite to keep to, the whole folder is shown, said once.
void SayWhyNotFavourites(const WorkerPorts& ports, bool asked,
                         const std::optional<std::uint64_t>& noFavouriteHere, Notices& notices) {
    constexpr std::string_view kKey = "favourites";
    std::string why;
    if (asked && ports.lists != nullptr && ports.lists->FavouriteCount() == 0) {
        why = "no picture is a favourite yet";
    } else if (asked && ports.lists != nullptr && !KeepsToFavourites(*ports.lists, noFavouriteHere)) {
        why = "no favourite is in the folder";
    }
    if (why.empty()) {
        notices.Forget(std::string(kKey));
    } else {
        notices.SayOnce(std::string(kKey) + " " + why,
                        "\"Favourites only\" is on, but " + why + ": the whole folder is shown");
    }
}

}  // namespace

unsigned RotationThreadProc(std::stop_token stop, const WorkerPorts& ports, const WorkerOptions& options,
                            std::mutex& desktopLock, Notices& notices) {
    try {
        fs::path wallpaperFolder = PathFromUtf8(ports.paths.WallpaperFolder());
        std::error_code error;
        fs::create_directories(wallpaperFolder, error);
        const fs::path canonical = Canonical(wallpaperFolder);
        WalkContext context{
            .ports = ports,
            .options = options,
            .stop = stop,
            .awaitTick = [&ports, stop] { return ports.tick.Wait(stop); },
            .desktopLock = desktopLock,
            .wallpaperFolder = canonical.empty() ? fs::absolute(wallpaperFolder, error) : canonical,
            .notices = notices,
        };
        ShuffleRound round(context.wallpaperFolder.parent_path() / PathFromUtf8(kShuffleStateName));
        bool roundLoaded = false;
        std::string startPath;
        std::optional<fs::file_time_type> stamp;
        // The report last sent: said again only when it changes, or after a picture was shown.
        std::optional<EmptyFolder> told;
        while (!stop.stop_requested()) {
            const WalkOptions walked = WalkOptions::Of(ports.settings);
            SayWhyNotFavourites(ports, walked.favouritesOnly != 0, context.noFavouriteHere, notices);
            context.favouritesPassedOver = 0;
            ports.threads.SetLowestPriority();
            try {
                const bool shuffle = walked.shuffle != 0;
                if (shuffle && !roundLoaded) {
                    round.Load();
                    context.random.seed(std::random_device{}());
                    roundLoaded = true;
                }
                context.round = shuffle ? &round : nullptr;
                if (!shuffle) {
                    context.kept.reset();  // the shuffle's listing is not held while it is off
                }
                startPath = ports.settings.StartPath();
                stamp = FolderStamp(startPath);
                if ((shuffle ? ShuffleOnce(startPath, context) : WalkOnce(startPath, context)) ==
                    WalkEnd::Stopped) {
                    return 0;
                }
            } catch (...) {
                // Outside any one entry (the listing, the start folder): the next walk tries again.
                notices.SayOnce("walk", "the picture folder could not be walked: " + CurrentErrorText());
                context.showedPicture = false;
                context.picturesFound = 1;  // what it found is not known: no report
            }
            if (context.showedPicture) {
                told.reset();
            } else if (std::optional<EmptyFolder> report = EmptyFolderOf(startPath, context);
                       report != told) {
                // Before the tip, which the frame takes as the sign to look at it.
                ports.settings.SetEmptyFolderReport(report);
                told = std::move(report);
                if (told) {
                    ports.tips.PostTip("Murello - " + NoPicturesIn(startPath));
                }
            }
            if (!context.showedPicture && context.favouritesPassedOver > 0) {
                context.noFavouriteHere = ports.lists->FavouritesGeneration();
                continue;  // the whole folder at once
            }
            ports.settings.EndWalk(!context.showedPicture);
            if (!context.showedPicture) {
                IdleAfterEmptyWalk(ports, options, startPath, walked, stamp, stop);
            }
        }
        return 0;
    } catch (...) {
        notices.SayOnce("start", "the rotation could not start: " + CurrentErrorText());
        return 1;
    }
}

}  // namespace murello

#include "engine/FolderWalk.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "engine/ApplyWallpaper.h"
#include "ports/PathText.h"

namespace murello {

namespace fs = std::filesystem;

namespace {

// Keys of the notices about the wallpaper folder, forgotten once a picture is shown again.
constexpr std::string_view kFolderNotice = "folder ";

}  // namespace

std::optional<std::size_t> MatchEnding(std::string_view upperPath, std::size_t first) {
    for (std::size_t i = first; i < ExtensionTable.size(); ++i) {
        if (upperPath.find(ExtensionTable[i]) != std::string_view::npos) {
            return i;
        }
    }
    return std::nullopt;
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

// Shows one picture: source as found (listed path or shortcut target), upperSource for naming, the
// entry's listed name for the tip.
WalkEnd ShowPicture(const std::string& source, const std::string& upperSource, const std::string& listedName,
                    WalkContext& context) {
    std::error_code error;
    if (!fs::exists(PathFromUtf8(source), error)) {
        return WalkEnd::Finished;
    }
    // A link or shortcut into the wallpaper folder names a bitmap of ours, which the next picture
    // deletes. Passed over like a source that does not exist.
    if (IsWithin(Canonical(PathFromUtf8(source)), context.wallpaperFolder)) {
        return WalkEnd::Finished;
    }
    const std::string outputName = OutputFileName(upperSource);
    const fs::path output = context.wallpaperFolder / PathFromUtf8(outputName);
    if (outputName.empty() || outputName.size() > context.options.maxNameBytes ||
        Utf8FromPath(output).size() > context.options.maxPathBytes) {
        // A name cut to fit would be a wrong name: passed over like a missing source.
        return WalkEnd::Finished;
    }
    // Converted in a subfolder under the same name first: the bitmap on show and the folder stay as they
    // are until a whole bitmap is there, whatever ends the conversion (a damaged picture, a full disk, a
    // kill). A folder of its own, so that no picture's name can meet it.
    const fs::path converting = context.wallpaperFolder / kConvertingFolder;
    const fs::path temp = converting / output.filename();
    const WorkerPorts& ports = context.ports;
    {
        std::lock_guard lock(context.desktopLock);
        if (context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
        // Whatever a killed conversion left there.
        RemoveFilesBut(converting, fs::path());
        fs::create_directory(converting, error);
        bool converted =
            ports.prepare(source, Utf8FromPath(temp)).has_value() && fs::is_regular_file(temp, error);
        // Checked right before applying: a worker being stopped (for a new folder, or before the user's
        // wallpaper is put back) applies nothing more and names nothing more.
        if (context.stop.stop_requested()) {
            fs::remove(temp, error);
            return WalkEnd::Stopped;
        }
        // A folder of that name would refuse the bitmap after the one on show is gone.
        converted = converted && !fs::is_directory(output, error);
        if (converted) {
            // Only now that a whole bitmap is there: the one before it, and files that others put here.
            // The folder holds only the bitmap on show; the desktop is told of the new one at once.
            RemoveFilesBut(context.wallpaperFolder, output);
            fs::rename(temp, output, error);
            converted = !error;
        }
        if (converted) {
            ApplyWallpaper(ports.desktop, Utf8FromPath(output), ports.settings.Layout());
            context.notices.Forget(std::string(kFolderNotice));
        } else {
            fs::remove(temp, error);
            NoteFailedConversion(context);
        }
        ports.tips.PostTip("Wallpaper - " + listedName);
    }
    context.showedPicture = true;
    if (!context.awaitTick() || context.stop.stop_requested()) {
        return WalkEnd::Stopped;
    }
    return WalkEnd::Finished;
}

WalkEnd MatchFile(const fs::path& path, const std::string& listedName, WalkContext& context) {
    const std::string full = Utf8FromPath(path);
    const std::string upper = UpperAscii(full);
    std::optional<std::size_t> ending = MatchEnding(upper);
    if (ending == 0) {
        std::string target = full;
        context.ports.links.ResolveShortcut(target);
        const std::string upperTarget = UpperAscii(target);
        if (MatchEnding(upperTarget, 1)) {
            return ShowPicture(target, upperTarget, listedName, context);
        }
        ending = MatchEnding(upper, 1);
    }
    if (ending) {
        return ShowPicture(full, upper, listedName, context);
    }
    return WalkEnd::Finished;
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
bool EnterSubfolder(const fs::path& path, const fs::path& parentCanonical, fs::path& canonical,
                    WalkContext& context) {
    canonical = Canonical(path);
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

WalkEnd WalkFolder(const fs::path& folder, const fs::path& canonical, WalkContext& context) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code kindError;
        if (it->is_directory(kindError)) {
            fs::path subCanonical;
            if (context.ports.settings.IncludeSubfolders() != 0 &&
                EnterSubfolder(path, canonical, subCanonical, context) &&
                WalkFolder(path, subCanonical, context) == WalkEnd::Stopped) {
                return WalkEnd::Stopped;
            }
        } else if (MatchEntry(path, context) == WalkEnd::Stopped) {
            return WalkEnd::Stopped;
        }
        if (context.stop.stop_requested()) {
            return WalkEnd::Stopped;
        }
    }
    return WalkEnd::Finished;
}

WalkEnd WalkOnce(const std::string& startPath, WalkContext& context) {
    context.showedPicture = false;
    context.followedLinks.clear();
    const fs::path start = PathFromUtf8(startPath);
    context.startCanonical = Canonical(start);
    if (context.startCanonical.empty() || context.startCanonical == context.wallpaperFolder) {
        return WalkEnd::Finished;
    }
    return WalkFolder(start, context.startCanonical, context);
}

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
        while (!stop.stop_requested()) {
            ports.threads.SetLowestPriority();
            try {
                if (WalkOnce(ports.settings.StartPath(), context) == WalkEnd::Stopped) {
                    return 0;
                }
            } catch (...) {
                // Outside any one entry (the listing, the start folder): the next walk tries again.
                notices.SayOnce("walk", "the picture folder could not be walked: " + CurrentErrorText());
                context.showedPicture = false;
            }
            if (!context.showedPicture) {
                // Nothing to show: no busy loop, but a folder that appears is still taken up soon.
                ports.tick.WaitFor(options.idlePause, stop);
            }
        }
        return 0;
    } catch (...) {
        notices.SayOnce("start", "the rotation could not start: " + CurrentErrorText());
        return 1;
    }
}

}  // namespace murello

/*
 * Presents the desktop's wallpaper settings as a registry-like key and shows pictures through
 * whichever back end works. Opening the key reads the desktop's state and lays earlier writes over
 * it; writing through the key stages values in pending_, tile_ and style_, and Show hands the
 * placement on to a back end. Reading, applying and extras all go through TryBackEnds, which
 * remembers in active_ the candidate that last worked. mutex_ guards this shared state and is not
 * recursive: ReadLocked and TryBackEnds expect the caller to hold it, while Commit takes it
 * itself.
 */
#include "platform/linux/desktop/LinuxDesktopWallpaper.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "ports/AsciiCase.h"

namespace murello::linuxdesktop {

namespace {

constexpr std::string_view kWallpaper = "Wallpaper";
constexpr std::string_view kStyle = "WallpaperStyle";
constexpr std::string_view kTile = "TileWallpaper";

bool NameIs(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

StoredValue TextValue(const std::string& s) {
    StoredValue v;
    v.type = kRegSz;
    v.data.assign(s.begin(), s.end());
    // The terminating zero is part of the stored data, so "0" takes two bytes and the size a query
    // reports counts the terminator.
    v.data.push_back(0);
    return v;
}

// A text value's characters up to its first zero byte, whatever the type the caller gave.
std::string TextOf(const std::uint8_t* data, std::uint32_t size) {
    if (data == nullptr) {
        return {};
    }
    // Callers may count the terminator in size or leave it out: "1" given with size 1 or 2 yields
    // the same text, and the search stops at size when there is no zero byte.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    return std::string(reinterpret_cast<const char*>(data), end != nullptr ? end - data : size);
}

}  // namespace

// A view of the desktop's values taken when opened; writes are staged for the next SetDeskWallpaper.
class LinuxDesktopWallpaper::Key final : public RegistryKey {
  public:
    Key(LinuxDesktopWallpaper& owner, std::map<std::string, StoredValue, std::less<>> values)
        : owner_(owner), values_(std::move(values)) {}

    // Follows the registry's two-step query: a call with null data gets the size needed, a second
    // call with a large enough buffer gets the bytes. The type is filled in before the size
    // checks, so it is also valid after kErrorMoreData.
    RegStatus QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t* size) override {
        auto it = Find(name);
        if (it == values_.end()) {
            return kErrorFileNotFound;
        }
        const StoredValue& v = it->second;
        if (type != nullptr) {
            *type = v.type;
        }
        if (size == nullptr) {
            return data == nullptr ? kErrorSuccess : kErrorInvalidParameter;
        }
        const auto needed = static_cast<std::uint32_t>(v.data.size());
        if (data == nullptr) {
            *size = needed;
            return kErrorSuccess;
        }
        // A short buffer is left untouched rather than partly filled; *size tells the caller how
        // much to allocate before asking again.
        if (*size < needed) {
            *size = needed;
            return kErrorMoreData;
        }
        std::copy(v.data.begin(), v.data.end(), data);
        *size = needed;
        return kErrorSuccess;
    }

    // Stages one of the three desktop values with the owner and updates this key's own copy, so a
    // later QueryValue on the same key sees the write. A value of another name stays in this key
    // and is gone when the key is.
    RegStatus SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override {
        if (data == nullptr && size != 0) {
            return kErrorInvalidParameter;
        }
        StoredValue v;
        v.type = type;
        if (size != 0) {
            v.data.assign(data, data + size);
        }
        Pending p;
        if (NameIs(name, kWallpaper)) {
            // An empty write still sets the optional, so it counts as a written value and replaces
            // the desktop's own picture path on the next read.
            p.wallpaper = TextOf(data, size);
        } else if (NameIs(name, kTile)) {
            p.tile = TextOf(data, size);
        } else if (NameIs(name, kStyle)) {
            p.style = v;
        }
        if (p.Any()) {
            owner_.Commit(p);
        }
        auto it = Find(name);
        if (it != values_.end()) {
            it->second = std::move(v);
        } else {
            values_.emplace(std::string(name), std::move(v));
        }
        return kErrorSuccess;
    }

    RegStatus OpenSubKey(std::string_view, std::unique_ptr<RegistryKey>&) override {
        return kErrorFileNotFound;
    }
    RegStatus CreateSubKey(std::string_view, std::unique_ptr<RegistryKey>&) override {
        return kErrorAccessDenied;
    }

  private:
    std::map<std::string, StoredValue, std::less<>>::iterator Find(std::string_view name) {
        // The map orders names by their exact bytes, so its own find would miss "tilewallpaper";
        // this scan ignores case and makes SetValue update the existing entry instead of adding a
        // second spelling.
        return std::find_if(values_.begin(), values_.end(),
                            [name](const auto& kv) { return NameIs(kv.first, name); });
    }

    LinuxDesktopWallpaper& owner_;
    std::map<std::string, StoredValue, std::less<>> values_;
};

LinuxDesktopWallpaper::LinuxDesktopWallpaper(std::vector<std::unique_ptr<BackEnd>> candidates,
                                             std::shared_ptr<ScreenGeometry> screen,
                                             std::ostream* diagnostics)
    : candidates_(std::move(candidates)), screen_(std::move(screen)), diagnostics_(diagnostics) {}

LinuxDesktopWallpaper::~LinuxDesktopWallpaper() = default;

std::unique_ptr<LinuxDesktopWallpaper> LinuxDesktopWallpaper::FromEnvironment(
    const Environment& env, std::shared_ptr<ScreenGeometry> screen) {
    // Static, so the table is built once and the row pointers used in the loop do not outlive it.
    static const std::vector<BackEndRow> table = DefaultBackEndTable();
    std::vector<std::unique_ptr<BackEnd>> candidates;
    for (const BackEndRow* row : DetectBackEnds(table, env)) {
        // A row that was detected may still yield no back end; it is skipped, so candidates_ holds
        // no null pointers and can be used unchecked.
        if (auto b = row->make(env)) {
            candidates.push_back(std::move(b));
        }
    }
    // Made even when a screen is supplied, because Monitors() turns to it if that screen lists no
    // monitors. Without a supplied screen both members share this one object.
    std::shared_ptr<ScreenGeometry> x11 = MakeX11ScreenGeometry(env.Get("DISPLAY"));
    if (!screen) {
        screen = x11;
    }
    auto desktop =
        std::make_unique<LinuxDesktopWallpaper>(std::move(candidates), std::move(screen), &std::cerr);
    desktop->monitorSource_ = std::move(x11);
    return desktop;
}

void LinuxDesktopWallpaper::Report(const std::string& line) {
    // One line per change: a desktop that keeps failing does not fill the log at every picture.
    if (line == lastReport_) {
        return;
    }
    lastReport_ = line;
    if (diagnostics_ != nullptr) {
        *diagnostics_ << "murello: " << line << std::endl;
    }
}

// Tries candidates from active_ to the end of the list, not wrapping round. With three candidates
// and active_ at 1, it tries 1 and 2; if both fail, active_ returns to 0 and the next call starts
// with candidate 0. op can run several times in one call, so it must reset whatever it fills
// before each attempt. The caller holds mutex_.
template <typename Op>
bool LinuxDesktopWallpaper::TryBackEnds(const char* what, Op op) {
    std::string failures;
    for (std::size_t i = active_; i < candidates_.size(); ++i) {
        Status s = op(*candidates_[i]);
        if (s) {
            // Failures collected before a success mean a switch of back end, which is worth a
            // line; success at the first attempt reports nothing.
            if (!failures.empty()) {
                Report(failures + "; using " + std::string(candidates_[i]->Name()));
            }
            active_ = i;
            allFailed_ = false;
            return true;
        }
        if (!failures.empty()) {
            failures += "; ";
        }
        failures += std::string(candidates_[i]->Name()) + " could not " + what + ": " + s.message;
    }
    if (candidates_.empty()) {
        Report("no desktop wallpaper back end is available (no known desktop and no display)");
    } else {
        Report(failures + "; the wallpaper is left as it is");
    }
    // Start from the top next time: a desktop service may be back by then.
    active_ = 0;
    allFailed_ = true;
    return false;
}

std::optional<DesktopState> LinuxDesktopWallpaper::ReadLocked() {
    DesktopState state;
    if (!TryBackEnds("read the wallpaper", [&state](BackEnd& b) {
            // A back end that failed may have filled part of the state; starting afresh keeps its
            // values from mixing with the next one's.
            state = DesktopState{};
            return b.Read(state);
        })) {
        return std::nullopt;
    }
    return state;
}

// Takes over only the fields that are set, so separate writes add up: a tile write followed by a
// style write leaves both staged. tile_ and style_ outlast the next Show, whereas pending_ is
// cleared by it.
void LinuxDesktopWallpaper::Commit(const Pending& p) {
    std::lock_guard lock(mutex_);
    if (p.wallpaper) {
        pending_.wallpaper = p.wallpaper;
    }
    if (p.tile) {
        pending_.tile = p.tile;
        tile_ = p.tile;
    }
    if (p.style) {
        pending_.style = p.style;
        style_ = p.style;
    }
}

// Returns null when no back end can read the state. The key gets its own copy of the values, so
// later changes on the desktop do not appear in a key that is already open.
std::unique_ptr<RegistryKey> LinuxDesktopWallpaper::OpenDesktopKey() {
    std::lock_guard lock(mutex_);
    auto state = ReadLocked();
    if (!state) {
        return nullptr;
    }
    // What the core wrote and has not shown yet reads back as written, as in the registry.
    if (pending_.wallpaper) {
        state->wallpaper = *pending_.wallpaper;
    }
    if (tile_) {
        state->tile = *tile_;
    }
    if (style_) {
        state->style = style_;
    }
    std::map<std::string, StoredValue, std::less<>> values;
    values.emplace(std::string(kWallpaper), TextValue(state->wallpaper));
    // All three values are present in a new key: a desktop without a style reads as the number 0,
    // and one without a tile setting as the text "0".
    values.emplace(std::string(kStyle), state->style ? *state->style : DwordValue(0));
    values.emplace(std::string(kTile), TextValue(state->tile.empty() ? "0" : state->tile));
    return std::make_unique<Key>(*this, std::move(values));
}

bool LinuxDesktopWallpaper::SetDeskWallpaper(std::int32_t /*uiParam*/, const std::string& path) {
    return Show(path, {});
}

bool LinuxDesktopWallpaper::SetMonitorWallpapers(std::int32_t /*uiParam*/,
                                                 const std::vector<MonitorPicture>& pictures) {
    // The first picture's path also becomes the plain wallpaper, for back ends that show a single
    // picture. An empty list is refused before front() is called on it.
    return !pictures.empty() && Show(pictures.front().path, pictures);
}

std::vector<Rect> LinuxDesktopWallpaper::Monitors() {
    {
        // A back end that draws each output itself knows them in its own terms.
        std::lock_guard lock(mutex_);
        // With no candidates active_ is 0 and equals the list's size, so this test also covers the
        // empty list.
        if (active_ < candidates_.size()) {
            if (std::vector<Rect> own = candidates_[active_]->Monitors(); !own.empty()) {
                return own;
            }
        }
    }
    // The lock is released by now, so a slow answer from the screen geometry does not hold up
    // other calls.
    std::vector<Rect> monitors = screen_ ? screen_->Monitors() : std::vector<Rect>{};
    if (monitors.empty() && monitorSource_) {
        monitors = monitorSource_->Monitors();
    }
    return monitors;
}

bool LinuxDesktopWallpaper::Show(const std::string& path, const std::vector<MonitorPicture>& monitors) {
    std::lock_guard lock(mutex_);
    DesktopState state;
    state.wallpaper = path;
    state.monitors = monitors;
    // A tile value once written through a key wins and saves the read. Otherwise the read may
    // already move active_ past a failing back end, and the apply below starts from there.
    if (tile_) {
        state.tile = *tile_;
    } else if (auto current = ReadLocked()) {
        // Nothing written through the key: keep the desktop's own placement.
        state.tile = current->tile;
    }
    state.style = style_;
    // Cleared whether or not a back end succeeds; tile_ and style_ keep their values for the next
    // picture.
    pending_ = Pending{};
    bool ok = TryBackEnds("show the picture", [&](BackEnd& b) { return b.Apply(state, overrides_); });
    if (ok) {
        // Recorded on success only, so WriteExtras repeats a state that some back end really
        // accepted.
        shown_ = state;
    }
    return ok;
}

Rect LinuxDesktopWallpaper::WorkArea() {
    // Without a screen geometry the caller gets a default rectangle, and ScreenSize() likewise a
    // default size.
    return screen_ ? screen_->WorkArea() : Rect{};
}

Size LinuxDesktopWallpaper::ScreenSize() {
    return screen_ ? screen_->ScreenSize() : Size{};
}

std::vector<DesktopWallpaper::Extra> LinuxDesktopWallpaper::ReadExtras() {
    std::lock_guard lock(mutex_);
    Extras extras;
    TryBackEnds("read its settings", [&extras](BackEnd& b) {
        // Drops what a failed back end had already listed before the next one adds its own.
        extras.clear();
        return b.ReadExtras(extras);
    });
    return extras;
}

void LinuxDesktopWallpaper::WriteExtras(const std::vector<Extra>& extras) {
    std::lock_guard lock(mutex_);
    overrides_ = extras;
    // Given after the picture was shown (nothing written since): show it again with them.
    if (shown_ && !pending_.Any() && !allFailed_) {
        // If values are still pending, nothing is applied here: the next Show passes overrides_
        // along anyway. After a total failure there is no repeat attempt either.
        DesktopState state = *shown_;
        TryBackEnds("restore its settings", [&](BackEnd& b) { return b.Apply(state, overrides_); });
    }
}

std::vector<std::string> LinuxDesktopWallpaper::ExtraNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& b : candidates_) {
        // Names are gathered from every candidate, not just the active one, in order of first
        // appearance and without duplicates.
        for (auto& n : b->ExtraNames()) {
            if (std::find(names.begin(), names.end(), n) == names.end()) {
                names.push_back(std::move(n));
            }
        }
    }
    return names;
}

std::unique_ptr<LayoutWatch> LinuxDesktopWallpaper::WatchLayout() {
    std::lock_guard lock(mutex_);
    // Asks the candidates in list order regardless of active_, so the watch may belong to a back
    // end other than the one showing the picture.
    for (const auto& b : candidates_) {
        if (auto watch = b->WatchLayout()) {
            return watch;
        }
    }
    return nullptr;
}

}  // namespace murello::linuxdesktop

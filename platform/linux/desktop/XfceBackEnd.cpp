/*
 * Reads and sets the Xfce desktop picture by talking to the xfconf service on the session bus.
 * Each operation first loads the properties under /backdrop into a sorted map, then picks out the
 * picture properties and the style property beside each one; nothing is kept between calls.
 * Reading reports the first picture in sort order, while applying writes to all of them. The text
 * that ReadExtras produces can be handed back to Apply as an override, which then puts the saved
 * properties back instead of writing a plain picture and style.
 */
#include "platform/linux/desktop/XfceBackEnd.h"

#include <algorithm>
#include <map>

#include "platform/linux/desktop/DBusCall.h"
#include "platform/linux/desktop/GSettingsBackEnd.h"
#include "platform/linux/desktop/ScreenGeometry.h"

namespace murello::linuxdesktop {

namespace {

constexpr DBusTarget kXfconf{"org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf"};
constexpr const char* kChannel = "xfce4-desktop";
constexpr const char* kExtraName = "xfce4-desktop./backdrop";
constexpr std::string_view kImage = "last-image";
constexpr std::string_view kStyleLeaf = "image-style";
// Used when no picture property exists yet. It has the shape IsXfceBackdropProperty accepts, so a
// later load finds it and a restore can remove it.
constexpr const char* kFallbackImage = "/backdrop/screen0/monitor0/workspace0/last-image";

using Properties = std::map<std::string, GVariantPtr>;

// Consumes one path segment from the front of s: the prefix, a non-empty number or name, and the
// slash after it. With prefix "/backdrop/screen", "/backdrop/screen0/monitor0/x" becomes
// "monitor0/x". On failure s may already have lost the prefix, so callers must stop using it then.
bool StartsWithNumber(std::string_view& s, std::string_view prefix, bool nameNotNumber) {
    if (s.substr(0, prefix.size()) != prefix) {
        return false;
    }
    s.remove_prefix(prefix.size());
    auto slash = s.find('/');
    if (slash == 0 || slash == std::string_view::npos) {
        return false;
    }
    std::string_view part = s.substr(0, slash);
    if (!nameNotNumber &&
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    s.remove_prefix(slash + 1);
    return true;
}

// Swaps the last path segment, so ".../workspace0/last-image" with leaf "image-style" gives
// ".../workspace0/image-style". This is how a picture is paired with its own style.
std::string Sibling(const std::string& imageProperty, std::string_view leaf) {
    return imageProperty.substr(0, imageProperty.rfind('/') + 1) + std::string(leaf);
}

// GVariant getters demand the exact type, so each integer width is tested before it is read. A
// missing value or one of another type gives the fallback.
std::int64_t IntegerOf(GVariant* v, std::int64_t fallback) {
    if (v == nullptr) {
        return fallback;
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) {
        return g_variant_get_int32(v);
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) {
        return g_variant_get_uint32(v);
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT64)) {
        return g_variant_get_int64(v);
    }
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT64)) {
        return static_cast<std::int64_t>(g_variant_get_uint64(v));
    }
    return fallback;
}

// A new number in the type the property already has: writing another type would change it.
GVariant* IntegerLike(GVariant* existing, std::int32_t n) {
    if (existing != nullptr) {
        if (g_variant_is_of_type(existing, G_VARIANT_TYPE_UINT32)) {
            return g_variant_new_uint32(static_cast<std::uint32_t>(n));
        }
        if (g_variant_is_of_type(existing, G_VARIANT_TYPE_INT64)) {
            return g_variant_new_int64(n);
        }
        if (g_variant_is_of_type(existing, G_VARIANT_TYPE_UINT64)) {
            return g_variant_new_uint64(static_cast<std::uint64_t>(n));
        }
    }
    // Covers a property that is already int32, one that doesn't exist yet and one that holds no
    // integer. The result is a floating reference, which Set takes over.
    return g_variant_new_int32(n);
}

class XfceBackEnd final : public BackEnd {
  public:
    std::string_view Name() const override { return "xfce"; }

    Status Read(DesktopState& out) override {
        Properties props;
        if (Status s = Load(props); !s) {
            return s;
        }
        auto images = Images(props);
        // With no picture property this succeeds and reports tile "0" and style 0, leaving
        // out.wallpaper untouched.
        if (images.empty()) {
            out.tile = "0";
            out.style = DwordValue(0);
            return Status::Ok();
        }
        const std::string& primary = images.front();
        auto styleIt = props.find(Sibling(primary, kStyleLeaf));
        // A missing or non-integer style counts as 5, which PlacementFromXfceStyle maps to Zoomed.
        Placement p =
            PlacementFromXfceStyle(IntegerOf(styleIt != props.end() ? styleIt->second.get() : nullptr, 5));
        // The key came from Images over this same map, so the subscript finds an existing entry
        // and never inserts a null one.
        GVariant* image = props[primary].get();
        // Style 0 means no picture is shown even if a path is still stored, so the path is
        // reported as empty in that case.
        out.wallpaper = p == Placement::None || !g_variant_is_of_type(image, G_VARIANT_TYPE_STRING)
                            ? std::string()
                            : g_variant_get_string(image, nullptr);
        out.tile = TileText(p);
        out.style = DwordValue(StyleNumber(p));
        return Status::Ok();
    }

    Status Apply(const DesktopState& state, const Extras& overrides) override {
        // Checked before any bus call, so a refused path changes nothing. An empty path passes,
        // because it stands for no picture.
        if (!state.wallpaper.empty() && state.wallpaper.front() != '/') {
            return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + state.wallpaper);
        }
        Properties props;
        if (Status s = Load(props); !s) {
            return s;
        }
        // The saved set is used only when it leads to the picture being asked for. If it was saved
        // with "/a.png" and the state now names "/b.png", the code goes on to the plain write
        // below. A saved set whose style was 0 counts as empty, so it matches an empty wallpaper
        // and brings back the stored path as well.
        if (const std::string* saved = FindExtra(overrides, kExtraName)) {
            if (Properties restored;
                ParseSaved(*saved, restored) && PrimaryPath(restored) == state.wallpaper) {
                return Restore(props, restored);
            }
        }
        auto images = Images(props);
        if (images.empty()) {
            images.emplace_back(kFallbackImage);
        }
        // One style, worked out from the state as a whole, goes to all the picture properties,
        // even when the monitors take different pictures.
        const std::int32_t style = XfceStyleFor(state);
        // A picture per monitor: each monitor's own properties take the picture of its rectangle.
        const std::vector<NamedMonitor> named =
            state.monitors.empty() ? std::vector<NamedMonitor>{} : X11NamedMonitors();
        // Visits the properties of every monitor and workspace. The first failed write ends the
        // loop, and the properties written before it keep their new values.
        for (const auto& image : images) {
            const std::string& picture = PictureFor(image, state, named);
            const std::string styleProp = Sibling(image, kStyleLeaf);
            auto styleIt = props.find(styleProp);
            if (Status s = Set(styleProp,
                               IntegerLike(styleIt != props.end() ? styleIt->second.get() : nullptr, style));
                !s) {
                return s;
            }
            auto it = props.find(image);
            // xfdesktop reloads only on a change: the same path goes through the empty one first.
            if (it != props.end() && g_variant_is_of_type(it->second.get(), G_VARIANT_TYPE_STRING) &&
                picture == g_variant_get_string(it->second.get(), nullptr)) {
                if (Status s = Set(image, g_variant_new_string("")); !s) {
                    return s;
                }
            }
            if (Status s = Set(image, g_variant_new_string(picture.c_str())); !s) {
                return s;
            }
        }
        return Status::Ok();
    }

    // Saves just the picture and style properties, as one printed a{sv} dictionary. With nothing
    // to save it still adds an entry holding an empty dictionary, and applying that with an empty
    // wallpaper removes the backdrop properties set since.
    Status ReadExtras(Extras& out) override {
        Properties props;
        if (Status s = Load(props); !s) {
            return s;
        }
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        for (const auto& [name, value] : props) {
            if (IsXfceBackdropProperty(name, kImage) || IsXfceBackdropProperty(name, kStyleLeaf)) {
                g_variant_builder_add(&builder, "{sv}", name.c_str(), value.get());
            }
        }
        GVariantPtr all(g_variant_ref_sink(g_variant_builder_end(&builder)));
        // TRUE prints type annotations, so that a uint32 style is parsed back as uint32 and not as
        // the default int32.
        out.push_back({kExtraName, TakeString(g_variant_print(all.get(), TRUE))});
        return Status::Ok();
    }

    std::vector<std::string> ExtraNames() const override { return {kExtraName}; }

  private:
    // The picture for an image property: that of its monitor ("monitor<name>" found among the RandR
    // monitors, or "monitor<n>", the n-th), else the state's one picture.
    static const std::string& PictureFor(const std::string& image, const DesktopState& state,
                                         const std::vector<NamedMonitor>& named) {
        if (state.monitors.empty()) {
            return state.wallpaper;
        }
        const std::string_view prefix = "/monitor";
        const std::size_t start = image.find(prefix);
        const std::size_t end = start == std::string::npos ? start : image.find('/', start + 1);
        if (end == std::string::npos) {
            return state.wallpaper;
        }
        // In "/backdrop/screen0/monitorHDMI-1/workspace0/last-image" start is 17 and end is 31, so
        // the name is the 6 characters from position 25, "HDMI-1".
        const std::string name = image.substr(start + prefix.size(), end - start - prefix.size());
        for (const NamedMonitor& m : named) {
            if (m.name != name) {
                continue;
            }
            // Only the top left corner is compared, so a rectangle clipped at its right or bottom
            // edge still matches. If no corner matches, the search falls through to the number
            // test.
            for (const auto& p : state.monitors) {
                if (p.area.left == m.area.left && p.area.top == m.area.top) {
                    return p.path;
                }
            }
        }
        // At most three digits are accepted, which keeps std::stoi far from overflow. With two
        // monitors in the state, "1" takes the second one's picture, while "2" takes the state's
        // single picture.
        if (!name.empty() &&
            std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            name.size() < 4 && static_cast<std::size_t>(std::stoi(name)) < state.monitors.size()) {
            return state.monitors[static_cast<std::size_t>(std::stoi(name))].path;
        }
        return state.wallpaper;
    }

    static Status Load(Properties& out) {
        GVariantPtr reply;
        if (Status s = CallSessionBus(kXfconf, "GetAllProperties",
                                      g_variant_new("(ss)", kChannel, "/backdrop"), reply);
            !s) {
            // A channel with nothing under /backdrop yet is reported as an error: treat it as empty.
            if (s.error == BackEndError::Failed && s.message.find("does not exist") != std::string::npos) {
                return Status::Ok();
            }
            return s;
        }
        // The reply is a tuple, and its first child is the dictionary of properties.
        GVariantPtr dict(g_variant_get_child_value(reply.get(), 0));
        GVariantIter iter;
        g_variant_iter_init(&iter, dict.get());
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // "&s" lends a key that lives inside dict, and emplace copies it into a std::string. "v"
        // hands over a new reference, which the GVariantPtr takes and later releases.
        while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
            out.emplace(key, GVariantPtr(value));
        }
        return Status::Ok();
    }

    // The order is that of the map keys, compared as text: "monitor0" sorts before
    // "monitorHDMI-1", and "monitor10" before "monitor2". Read and PrimaryPath both treat the
    // first entry as the primary picture.
    static std::vector<std::string> Images(const Properties& props) {
        std::vector<std::string> images;
        for (const auto& [name, value] : props) {
            if (IsXfceBackdropProperty(name, kImage)) {
                images.push_back(name);
            }
        }
        return images;  // sorted: screen0's first monitor and workspace0 come first
    }

    // Has to follow the same rules as Read (first picture, fallback style 5, empty for style 0),
    // because Apply compares this result with a wallpaper path to decide whether the saved set
    // fits.
    static std::string PrimaryPath(const Properties& props) {
        auto images = Images(props);
        if (images.empty()) {
            return {};
        }
        GVariant* v = props.at(images.front()).get();
        auto styleIt = props.find(Sibling(images.front(), kStyleLeaf));
        if (styleIt != props.end() &&
            PlacementFromXfceStyle(IntegerOf(styleIt->second.get(), 5)) == Placement::None) {
            return {};
        }
        return g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) ? g_variant_get_string(v, nullptr)
                                                              : std::string();
    }

    // Reverses the printing in ReadExtras. Stating the expected type rejects text that holds
    // anything other than an a{sv} dictionary; on false, Apply carries on with a plain write.
    static bool ParseSaved(const std::string& text, Properties& out) {
        GVariant* v = g_variant_parse(G_VARIANT_TYPE("a{sv}"), text.c_str(), nullptr, nullptr, nullptr);
        if (v == nullptr) {
            return false;
        }
        GVariantPtr dict(g_variant_ref_sink(v));
        GVariantIter iter;
        g_variant_iter_init(&iter, dict.get());
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
            out.emplace(key, GVariantPtr(value));
        }
        return true;
    }

    // Every saved property back with its own type; ours that were not there before are removed.
    static Status Restore(const Properties& current, const Properties& saved) {
        // The filter matches the one in ReadExtras. Other properties under /backdrop were never
        // saved, so their absence from the saved set says nothing and they are left alone.
        for (const auto& [name, value] : current) {
            if ((IsXfceBackdropProperty(name, kImage) || IsXfceBackdropProperty(name, kStyleLeaf)) &&
                !saved.contains(name)) {
                GVariantPtr reply;
                // FALSE turns off the recursive reset, so just this one property is removed.
                if (Status s = CallSessionBus(kXfconf, "ResetProperty",
                                              g_variant_new("(ssb)", kChannel, name.c_str(), FALSE), reply);
                    !s) {
                    return s;
                }
            }
        }
        for (const auto& [name, value] : saved) {
            // The saved map still owns the value; Set adds a reference of its own and drops it
            // again.
            if (Status s = Set(name, value.get()); !s) {
                return s;
            }
        }
        return Status::Ok();
    }

    // Sinks a floating value; an owned one keeps its reference.
    static Status Set(const std::string& property, GVariant* value) {
        GVariantPtr owned(g_variant_ref_sink(value));
        GVariantPtr reply;
        // "v" wraps the value with its own type, so the integer width chosen by IntegerLike, or
        // the one restored from the saved text, reaches xfconf unchanged.
        return CallSessionBus(kXfconf, "SetProperty",
                              g_variant_new("(ssv)", kChannel, property.c_str(), owned.get()), reply);
    }
};

}  // namespace

// Any number not listed gives Zoomed, including 5, which callers pass when the property is missing
// or isn't an integer.
Placement PlacementFromXfceStyle(std::int64_t style) {
    switch (style) {
        case 0:
            return Placement::None;
        case 1:
            return Placement::Centred;
        case 2:
            return Placement::Tiled;
        case 3:
            return Placement::Stretched;
        case 4:
            return Placement::Scaled;
        case 6:
            return Placement::Spanned;
        default:
            return Placement::Zoomed;
    }
}

// Yields only 0, 1 or 2. PlacementFromXfceStyle reads these back as None, Centred and Tiled, so a
// state written by Apply keeps its placement when read again.
std::int32_t XfceStyleFor(const DesktopState& state) {
    if (state.wallpaper.empty()) {
        return 0;
    }
    return state.Tiled() ? 2 : 1;
}

// Strips the screen, monitor and workspace segments in turn and requires the rest to equal leaf
// exactly. The monitor may have a name, but screen and workspace need digits.
// "/backdrop/screen0/monitor0/last-image" is refused, because "last-image" stands where the
// workspace segment should begin.
bool IsXfceBackdropProperty(std::string_view property, std::string_view leaf) {
    std::string_view s = property;
    return StartsWithNumber(s, "/backdrop/screen", false) && StartsWithNumber(s, "monitor", true) &&
           StartsWithNumber(s, "workspace", false) && s == leaf;
}

// Creating the object makes no bus call; an unreachable service shows up in the Status of the
// first operation.
std::unique_ptr<BackEnd> MakeXfceBackEnd() {
    return std::make_unique<XfceBackEnd>();
}

}  // namespace murello::linuxdesktop

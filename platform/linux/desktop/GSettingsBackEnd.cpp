#include "platform/linux/desktop/GSettingsBackEnd.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/linux/base/EnvLookup.h"
#include "platform/linux/desktop/CompositeWriter.h"
#include "platform/linux/desktop/GLibHandles.h"

namespace murello::linuxdesktop {

GSettingsLayout GnomeLayout() {
    return {"gnome",          "org.gnome.desktop.background", "picture-uri", true, "picture-uri-dark",
            "picture-options"};
}
GSettingsLayout CinnamonLayout() {
    return {"cinnamon", "org.cinnamon.desktop.background", "picture-uri", true, "", "picture-options"};
}
GSettingsLayout MateLayout() {
    return {"mate", "org.mate.background", "picture-filename", false, "", "picture-options"};
}

namespace {

constexpr std::array<std::pair<std::string_view, Placement>, 7> kOptions{{
    {"none", Placement::None},
    {"wallpaper", Placement::Tiled},
    {"centered", Placement::Centred},
    {"scaled", Placement::Scaled},
    {"stretched", Placement::Stretched},
    {"zoom", Placement::Zoomed},
    {"spanned", Placement::Spanned},
}};

GSchemaPtr LookUpSchema(const std::string& id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return nullptr;
    }
    return GSchemaPtr(g_settings_schema_source_lookup(source, id.c_str(), TRUE));
}

// Whether path lies in the program's own data folder ($XDG_DATA_HOME/Murello), where its bitmaps are.
bool InOurData(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    const std::string data =
        linuxbase::XdgBaseDir(linuxbase::ProcessEnvironment(), "XDG_DATA_HOME", ".local/share");
    if (data.empty()) {
        return false;
    }
    std::error_code error;
    const fs::path ours = fs::weakly_canonical(fs::path(data) / "Murello", error);
    if (error) {
        return false;
    }
    const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    if (error) {
        return false;
    }
    const auto [end, unused] = std::mismatch(ours.begin(), ours.end(), folder.begin(), folder.end());
    static_cast<void>(unused);
    return end == ours.end();
}

// The second name of one of our bitmaps on show: a link beside it, in a folder of its own, so that no
// file of the bitmap's folder is added (the wallpaper folder keeps one bitmap and deletes the rest). Made
// in one step (renamed into place); the other links there go, since the key names the bitmap itself now.
// nullopt for a picture that is not ours (no folder of the user's gets a link) or a folder that takes
// no link.
std::optional<std::string> OtherName(const std::string& picture) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path path(picture);
    if (!path.is_absolute() || !path.has_filename() || !fs::is_regular_file(path, error) ||
        !InOurData(path)) {
        return std::nullopt;
    }
    const fs::path folder = path.parent_path() / kOtherNameFolder;
    const fs::path link = folder / path.filename();
    const fs::path made = folder / ("." + path.filename().string() + ".new");
    fs::create_directory(folder, error);
    if (error) {
        return std::nullopt;
    }
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::error_code removeError;
        if (it->is_symlink(removeError)) {
            fs::remove(it->path(), removeError);
        }
    }
    error.clear();
    fs::create_symlink(fs::path("..") / path.filename(), made, error);
    if (!error) {
        fs::rename(made, link, error);
    }
    if (error) {
        fs::remove(made, error);
        return std::nullopt;
    }
    return link.string();
}

class GSettingsBackEnd final : public BackEnd {
  public:
    explicit GSettingsBackEnd(GSettingsLayout layout) : layout_(std::move(layout)) {}

    std::string_view Name() const override { return layout_.name; }

    Status Read(DesktopState& out) override {
        GObjectPtr<GSettings> settings;
        if (Status s = Open(settings); !s) {
            return s;
        }
        std::string value = TakeString(g_settings_get_string(settings.get(), layout_.pictureKey.c_str()));
        Placement p = PlacementFromOptions(
            TakeString(g_settings_get_string(settings.get(), layout_.optionsKey.c_str())));
        out.wallpaper =
            p == Placement::None ? std::string() : PathFromPictureValue(value, layout_.pictureIsUri);
        out.tile = TileText(p);
        out.style = DwordValue(StyleNumber(p));
        return Status::Ok();
    }

    Status Apply(const DesktopState& given, const Extras& overrides) override {
        GObjectPtr<GSettings> settings;
        if (Status s = Open(settings); !s) {
            return s;
        }
        // A picture per monitor: one bitmap of the whole layout, spanned over the monitors.
        DesktopState state = given;
        std::string options;
        if (!given.monitors.empty()) {
            std::string error;
            const std::optional<std::string> composite =
                WriteSpannedComposite(given.monitors, given.Tiled(), error);
            if (!composite) {
                return Status::Fail(BackEndError::BadPicture, error);
            }
            state.wallpaper = *composite;
            state.monitors.clear();
            options = "spanned";
        }
        auto picture = PictureValueFor(state.wallpaper, layout_.pictureIsUri);
        if (!picture) {
            return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + state.wallpaper);
        }
        std::vector<std::pair<std::string, GVariantPtr>> writes;
        auto add = [&writes](const std::string& key, GVariant* v) {
            writes.emplace_back(key, GVariantPtr(g_variant_ref_sink(v)));
        };
        add(layout_.pictureKey, g_variant_new_string(picture->c_str()));
        if (HasDark()) {
            add(layout_.darkKey, g_variant_new_string(picture->c_str()));
        }
        add(layout_.optionsKey,
            g_variant_new_string(options.empty() ? OptionsFor(state).c_str() : options.c_str()));

        // A restore's extras describe the user's own picture: where they are about that picture, they
        // give back its exact keys (dark variant, zoom...).
        bool restoring = false;
        if (auto restored = Parse(overrides, layout_.pictureKey)) {
            std::string restoredPath =
                PathFromPictureValue(g_variant_get_string(restored.get(), nullptr), layout_.pictureIsUri);
            if (restoredPath == state.wallpaper) {
                restoring = true;
                for (auto& [key, value] : writes) {
                    if (auto v = Parse(overrides, key)) {
                        value = std::move(v);
                    }
                }
            }
        }

        // The same value again changes nothing and nobody reloads the picture, though its file may have
        // new content. The desktop is pointed at the other of two names of that file instead, so that
        // every write names a whole bitmap, whenever the process ends. The user's own picture given
        // back unchanged needs no reload.
        bool stepThroughEmpty = false;
        if (!restoring && ShownAlready(settings.get(), writes)) {
            if (std::optional<std::string> other = OtherName(state.wallpaper)) {
                auto value = PictureValueFor(*other, layout_.pictureIsUri);
                for (auto& [key, v] : writes) {
                    if (key != layout_.optionsKey && value) {
                        v.reset(g_variant_ref_sink(g_variant_new_string(value->c_str())));
                    }
                }
            } else {
                // Not one of ours, or a folder that takes no link: the empty value first (a kill between
                // the writes leaves the desktop naming nothing).
                stepThroughEmpty = true;
            }
        }
        for (auto& [key, value] : writes) {
            GVariantPtr current(g_settings_get_value(settings.get(), key.c_str()));
            if (stepThroughEmpty && key != layout_.optionsKey &&
                g_variant_equal(current.get(), value.get()) &&
                !g_settings_set_string(settings.get(), key.c_str(), "")) {
                return NotWritable(key);
            }
            if (!g_settings_set_value(settings.get(), key.c_str(), value.get())) {
                return NotWritable(key);
            }
        }
        g_settings_sync();
        return Status::Ok();
    }

    Status ReadExtras(Extras& out) override {
        GObjectPtr<GSettings> settings;
        if (Status s = Open(settings); !s) {
            return s;
        }
        for (const auto& key : Keys()) {
            GVariantPtr v(g_settings_get_value(settings.get(), key.c_str()));
            out.push_back({ExtraName(key), TakeString(g_variant_print(v.get(), FALSE))});
        }
        return Status::Ok();
    }

    std::vector<std::string> ExtraNames() const override {
        std::vector<std::string> names;
        for (const auto& key : Keys()) {
            names.push_back(ExtraName(key));
        }
        return names;
    }

  private:
    std::string ExtraName(const std::string& key) const { return layout_.schema + "." + key; }

    std::vector<std::string> Keys() const {
        std::vector<std::string> keys{layout_.pictureKey};
        if (HasDark()) {
            keys.push_back(layout_.darkKey);
        }
        keys.push_back(layout_.optionsKey);
        return keys;
    }

    bool HasDark() const {
        if (layout_.darkKey.empty()) {
            return false;
        }
        GSchemaPtr schema = LookUpSchema(layout_.schema);
        return schema && g_settings_schema_has_key(schema.get(), layout_.darkKey.c_str());
    }

    // A stored extra of this schema, parsed against the key's own type; null when absent or unreadable.
    GVariantPtr Parse(const Extras& extras, const std::string& key) const {
        const std::string* text = FindExtra(extras, ExtraName(key));
        if (text == nullptr) {
            return nullptr;
        }
        GVariant* v = g_variant_parse(G_VARIANT_TYPE_STRING, text->c_str(), nullptr, nullptr, nullptr);
        return GVariantPtr(v != nullptr ? g_variant_ref_sink(v) : nullptr);
    }

    Status Open(GObjectPtr<GSettings>& out) const {
        // g_settings_new aborts the process on a schema that is not installed.
        GSchemaPtr schema = LookUpSchema(layout_.schema);
        if (!schema) {
            return Status::Fail(BackEndError::NotAvailable, "schema " + layout_.schema + " is not installed");
        }
        for (const std::string& key : {layout_.pictureKey, layout_.optionsKey}) {
            if (!g_settings_schema_has_key(schema.get(), key.c_str())) {
                return Status::Fail(BackEndError::NotAvailable,
                                    "schema " + layout_.schema + " has no key " + key);
            }
        }
        // Without a session bus GSettings keeps values in memory only and reports success.
        GSettingsBackend* backend = g_settings_backend_get_default();
        const bool inMemory =
            backend != nullptr && g_str_equal(G_OBJECT_TYPE_NAME(backend), "GMemorySettingsBackend");
        if (backend != nullptr) {
            g_object_unref(backend);
        }
        if (inMemory) {
            return Status::Fail(BackEndError::NotAvailable,
                                "no settings service (GSettings stores in memory only)");
        }
        // dconf shares GLib's session connection, which by default raises SIGTERM when the bus goes away.
        if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(bus, FALSE);
            g_object_unref(bus);
        }
        out.reset(g_settings_new_full(schema.get(), nullptr, nullptr));
        return Status::Ok();
    }

    // Whether a picture key already holds what is about to be written.
    bool ShownAlready(GSettings* settings,
                      const std::vector<std::pair<std::string, GVariantPtr>>& writes) const {
        for (const auto& [key, value] : writes) {
            GVariantPtr current(g_settings_get_value(settings, key.c_str()));
            if (key != layout_.optionsKey && g_variant_equal(current.get(), value.get())) {
                return true;
            }
        }
        return false;
    }

    static Status NotWritable(const std::string& key) {
        return Status::Fail(BackEndError::Failed, "the key " + key + " is not writable");
    }

    GSettingsLayout layout_;
};

}  // namespace

Placement PlacementFromOptions(std::string_view options) {
    for (const auto& [name, p] : kOptions) {
        if (name == options) {
            return p;
        }
    }
    return Placement::Zoomed;  // the schemas' default
}

std::string OptionsFor(const DesktopState& state) {
    if (state.wallpaper.empty()) {
        return "none";
    }
    return state.Tiled() ? "wallpaper" : "centered";
}

std::optional<std::string> PictureValueFor(const std::string& path, bool asUri) {
    if (path.empty()) {
        return std::string();
    }
    if (path.front() != '/') {
        return std::nullopt;
    }
    if (!asUri) {
        return path;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    return TakeString(uri);
}

std::string PathFromPictureValue(const std::string& value, bool isUri) {
    if (!isUri) {
        return value;
    }
    gchar* path = g_filename_from_uri(value.c_str(), nullptr, nullptr);
    return path != nullptr ? TakeString(path) : std::string();
}

std::unique_ptr<BackEnd> MakeGSettingsBackEnd(GSettingsLayout layout) {
    return std::make_unique<GSettingsBackEnd>(std::move(layout));
}

}  // namespace murello::linuxdesktop

/*
 * Reads and sets the Plasma shell's wallpaper by sending it small JavaScript programs over the
 * session bus, which the shell runs against its own list of desktops. Reading prints one record
 * per desktop, parsed into plugin, image and fill mode; applying builds a script with the picture
 * URIs quoted into it. The saved extras use the same record format as the printed output, so one
 * parser serves both. Apply prefers a restore from such extras when they are about the requested
 * picture, and otherwise points the desktops at the new one.
 */
#include "platform/linux/desktop/KdeBackEnd.h"

#include <cstdio>

#include "platform/linux/desktop/DBusCall.h"
#include "platform/linux/desktop/GSettingsBackEnd.h"

namespace murello::linuxdesktop {

namespace {

constexpr DBusTarget kPlasma{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell"};
constexpr const char* kExtraName = "org.kde.plasmashell.wallpapers";
constexpr const char* kImagePlugin = "org.kde.image";

// With no reserved characters allowed, a space becomes %20 and a bar %7C, so neither separator of
// the record format can occur inside a field.
std::string Escape(std::string_view s) {
    GCharPtr e(g_uri_escape_string(std::string(s).c_str(), nullptr, FALSE));
    return e ? e.get() : std::string();
}

// GLib returns null for a malformed escape, which gives an empty field here rather than an error.
std::string Unescape(std::string_view s) {
    GCharPtr u(g_uri_unescape_string(std::string(s).c_str(), nullptr));
    return u ? u.get() : std::string();
}

// Keeps empty parts and returns at least one: "a  b" split at spaces gives "a", "" and "b", and
// empty text gives one empty part. The parts are views into s, whose text must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        s.remove_prefix(at + 1);
    }
}

std::string_view Trim(std::string_view s) {
    // Line ends only: an empty last field leaves a meaningful trailing space.
    while (!s.empty() && (s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// An unset FillMode arrives as empty text and so falls through to the last line.
Placement PlacementFromFill(std::string_view fill) {
    if (fill == "3") {
        return Placement::Tiled;
    }
    if (fill == "6") {
        return Placement::Centred;
    }
    if (fill == "0") {
        return Placement::Stretched;
    }
    if (fill == "1") {
        return Placement::Scaled;
    }
    return Placement::Zoomed;  // 2, the plugin's default: scaled and cropped
}

// Accepts both forms, a plain path or a file URI; a URI that names no local file gives an empty
// path.
std::string PathOfImage(const std::string& image) {
    if (!image.empty() && image.front() == '/') {
        return image;
    }
    return PathFromPictureValue(image, true);
}

class KdeBackEnd final : public BackEnd {
  public:
    std::string_view Name() const override { return "kde"; }

    Status Read(DesktopState& out) override {
        std::vector<PlasmaWallpaper> all;
        if (Status s = Query(all); !s) {
            return s;
        }
        // These values stand when no desktop uses the image plugin; out.wallpaper is then left as
        // the caller passed it.
        out.tile = "0";
        out.style = DwordValue(StyleNumber(Placement::Zoomed));
        for (const auto& w : all) {
            if (w.plugin == kImagePlugin) {
                Placement p = PlacementFromFill(w.fillMode);
                out.wallpaper = PathOfImage(w.image);
                out.tile = TileText(p);
                out.style = DwordValue(StyleNumber(p));
                break;
            }
        }
        return Status::Ok();
    }

    Status Apply(const DesktopState& state, const Extras& overrides) override {
        // The first image-plugin desktop decides whose picture the extras describe, the same
        // choice Read makes, so a path obtained from Read matches here.
        if (const std::string* saved = FindExtra(overrides, kExtraName)) {
            auto restored = DeserializePlasma(*saved);
            std::string restoredPath;
            for (const auto& w : restored) {
                if (w.plugin == kImagePlugin) {
                    restoredPath = PathOfImage(w.image);
                    break;
                }
            }
            // Both paths may be empty: if the saved desktops all used other plugins and no picture
            // is asked for, they match and those plugins come back.
            if (!restored.empty() && restoredPath == state.wallpaper) {
                return Run(PlasmaRestoreScript(restored), nullptr);
            }
        }
        auto uri = PictureValueFor(state.wallpaper, true);
        if (!uri) {
            return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + state.wallpaper);
        }
        std::vector<PlasmaScreenPicture> screens;
        // All monitor paths are converted before the script is sent, so one bad path leaves the
        // desktops untouched.
        for (const auto& m : state.monitors) {
            auto each = PictureValueFor(m.path, true);
            if (!each) {
                return Status::Fail(BackEndError::BadPicture, "not an absolute path: " + m.path);
            }
            screens.push_back({m.area.left, m.area.top, *each});
        }
        return Run(PlasmaApplyScript(*uri, state.Tiled() ? kFillTiled : kFillCentred, screens), nullptr);
    }

    Status ReadExtras(Extras& out) override {
        std::vector<PlasmaWallpaper> all;
        if (Status s = Query(all); !s) {
            return s;
        }
        out.push_back({kExtraName, SerializePlasma(all)});
        return Status::Ok();
    }

    std::vector<std::string> ExtraNames() const override { return {kExtraName}; }

  private:
    Status Query(std::vector<PlasmaWallpaper>& out) {
        std::string output;
        if (Status s = Run(PlasmaReadScript(), &output); !s) {
            return s;
        }
        out = ParsePlasmaReadOutput(output);
        return Status::Ok();
    }

    // A null output means the caller does not need the printed text.
    static Status Run(const std::string& script, std::string* output) {
        GVariantPtr reply;
        if (Status s = CallSessionBus(kPlasma, "evaluateScript", g_variant_new("(s)", script.c_str()), reply);
            !s) {
            return s;
        }
        // Older shells return nothing; newer ones the script's printed output.
        if (output != nullptr && g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) {
            // "&s" borrows the string from reply, so it has to be copied while reply is still
            // alive.
            const gchar* text = nullptr;
            g_variant_get(reply.get(), "(&s)", &text);
            *output = text;
        }
        return Status::Ok();
    }
};

}  // namespace

// Makes a quoted literal, so that a quote or backslash in a file name cannot end it early: a"b
// becomes "a\"b". Other UTF-8 bytes pass through unchanged.
std::string JsString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed a byte such as 0xe2 would be negative and pass
        // the test for control characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    (void)std::snprintf(buf, sizeof buf, "\\u%04x", c);  // six characters and the end
                    out += buf;
                } else if (c == 0xe2 && i + 2 < text.size() &&
                           static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                            static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
                    // U+2028 and U+2029 end a line inside older JavaScript string literals.
                    out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                    // Skips the other two bytes of the three-byte character; the loop's own step
                    // passes the first.
                    i += 2;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// currentConfigGroup selects where readConfig looks, so it is set first, with the plugin each
// desktop runs. Unset keys still print their separators, which keeps three fields in the record.
std::string PlasmaReadScript() {
    // Each desktop as "|plugin image fill", every field URI-escaped so none holds a space or a bar.
    return "var ds = desktops();\n"
           "for (var i = 0; i < ds.length; i++) {\n"
           "    var d = ds[i];\n"
           "    d.currentConfigGroup = [\"Wallpaper\", d.wallpaperPlugin, \"General\"];\n"
           "    print(\"|\" + encodeURIComponent(d.wallpaperPlugin) + \" \" +\n"
           "          encodeURIComponent(String(d.readConfig(\"Image\", \"\"))) + \" \" +\n"
           "          encodeURIComponent(String(d.readConfig(\"FillMode\", \"\"))));\n"
           "}\n";
}

std::vector<PlasmaWallpaper> ParsePlasmaReadOutput(std::string_view output) {
    std::vector<PlasmaWallpaper> all;
    auto records = Split(output, '|');
    // Starts at 1 because record 0 is whatever precedes the first bar, normally nothing.
    for (std::size_t i = 1; i < records.size(); ++i) {
        auto fields = Split(Trim(records[i]), ' ');
        // An empty last field still counts: "p i " splits into "p", "i" and "".
        if (fields.size() != 3) {
            continue;
        }
        all.push_back({Unescape(fields[0]), Unescape(fields[1]), Unescape(fields[2])});
    }
    return all;
}

std::string PlasmaApplyScript(const std::string& imageUri, int fillMode,
                              const std::vector<PlasmaScreenPicture>& screens) {
    std::string s = "var image = " + JsString(imageUri) + ";\n";
    if (!screens.empty()) {
        // Each desktop on a screen takes the picture of the monitor that starts where its screen does,
        // else the screen's number in the list; a desktop on no screen keeps the first picture.
        s += "var screens = [\n";
        // JavaScript ignores the comma after the last element, so screens.length equals the number
        // of pictures.
        for (const auto& p : screens) {
            s += "    [" + std::to_string(p.left) + ", " + std::to_string(p.top) + ", " + JsString(p.uri) +
                 "],\n";
        }
        s += "];\n";
    }
    s += "var ds = desktops();\n";
    s += "for (var i = 0; i < ds.length; i++) {\n";
    s += "    var d = ds[i];\n";
    if (!screens.empty()) {
        // Reset for each desktop, or one without a screen would inherit the previous desktop's
        // picture.
        s += "    image = screens[0][2];\n";
        s += "    if (d.screen >= 0) {\n";
        s += "        var g = screenGeometry(d.screen);\n";
        s += "        var k = 0;\n";
        // With pictures at (0, 0) and (1920, 0), a screen whose geometry starts at x 1920, y 0
        // stops at k = 1; with no match k ends at screens.length and the screen number is tried.
        s += "        while (k < screens.length && !(screens[k][0] == g.x && screens[k][1] == g.y)) k++;\n";
        s += "        if (k < screens.length) image = screens[k][2];\n";
        s += "        else if (d.screen < screens.length) image = screens[d.screen][2];\n";
        s += "    }\n";
    }
    s += "    d.wallpaperPlugin = \"org.kde.image\";\n";
    s += "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n";
    // plasmashell keeps the old picture when told the path it shows: whoever set it (an earlier run
    // too), the same path goes through the empty one first.
    s += "    if (d.readConfig(\"Image\") == image) {\n";
    s += "        d.writeConfig(\"Image\", \"\");\n";
    s += "    }\n";
    s += "    d.writeConfig(\"Image\", image);\n";
    s += "    d.writeConfig(\"FillMode\", " + std::to_string(fillMode) + ");\n";
    s += "}\n";
    return s;
}

// Pairs desktops with saved entries by position; desktops beyond the saved list keep what they
// have. An empty saved image or fill mode is not written, so the current value stays.
std::string PlasmaRestoreScript(const std::vector<PlasmaWallpaper>& saved) {
    std::string s = "var saved = [\n";
    for (const auto& w : saved) {
        // Digits go in as a number, anything else as a quoted string. Empty text counts as not
        // digits and becomes "", which keeps the array valid and is skipped by the test in the
        // script.
        s += "    [" + JsString(w.plugin) + ", " + JsString(w.image) + ", " +
             (AllDigits(w.fillMode) ? w.fillMode : JsString(w.fillMode)) + "],\n";
    }
    s += "];\n";
    s += "var ds = desktops();\n";
    s += "for (var i = 0; i < ds.length && i < saved.length; i++) {\n";
    s += "    var d = ds[i];\n";
    s += "    d.wallpaperPlugin = saved[i][0];\n";
    s += "    d.currentConfigGroup = [\"Wallpaper\", saved[i][0], \"General\"];\n";
    s += "    if (saved[i][1] !== \"\") d.writeConfig(\"Image\", saved[i][1]);\n";
    s += "    if (saved[i][2] !== \"\") d.writeConfig(\"FillMode\", saved[i][2]);\n";
    s += "}\n";
    return s;
}

// An empty list gives empty text, which parses back to an empty list, and Apply then ignores it
// and sets the picture the ordinary way.
std::string SerializePlasma(const std::vector<PlasmaWallpaper>& all) {
    std::string s;
    for (const auto& w : all) {
        s += "|" + Escape(w.plugin) + " " + Escape(w.image) + " " + Escape(w.fillMode);
    }
    return s;
}

std::vector<PlasmaWallpaper> DeserializePlasma(std::string_view text) {
    return ParsePlasmaReadOutput(text);
}

std::unique_ptr<BackEnd> MakeKdeBackEnd() {
    return std::make_unique<KdeBackEnd>();
}

}  // namespace murello::linuxdesktop

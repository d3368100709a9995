#pragma once
// The GNOME family: a GSettings schema holding the picture (a URI or a plain path) and its placement.
#include <memory>
#include <string>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

struct GSettingsLayout {
    std::string name;        // back end name: "gnome", "cinnamon", "mate"
    std::string schema;      // "org.gnome.desktop.background"
    std::string pictureKey;  // "picture-uri" or "picture-filename"
    bool pictureIsUri = true;
    std::string darkKey;     // "picture-uri-dark", used only where the schema has it
    std::string optionsKey;  // "picture-options"
};

// The folder, beside a picture shown again, that holds its second name (a link to it): the desktop
// reloads a picture only when the key changes.
inline constexpr const char* kOtherNameFolder = ".again";

GSettingsLayout GnomeLayout();
GSettingsLayout CinnamonLayout();
GSettingsLayout MateLayout();

// GNOME's picture-options names, both ways.
Placement PlacementFromOptions(std::string_view options);
std::string OptionsFor(const DesktopState& state);

// The picture key's text for a path: a URI made by GLib (escapes and all) or the path itself. Empty for
// no picture; nullopt when the path cannot be expressed (not absolute).
std::optional<std::string> PictureValueFor(const std::string& path, bool asUri);
// The path a picture value names, empty when it names no local file.
std::string PathFromPictureValue(const std::string& value, bool isUri);

std::unique_ptr<BackEnd> MakeGSettingsBackEnd(GSettingsLayout layout);

}  // namespace murello::linuxdesktop

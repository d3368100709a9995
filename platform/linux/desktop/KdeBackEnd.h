#pragma once
// KDE Plasma: scripts run by plasmashell's evaluateScript on every desktop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/desktop/BackEnd.h"

namespace murello::linuxdesktop {

// A JavaScript string literal for any text: quotes, backslashes, control and line-separator characters
// escaped, so a file name can never end the literal.
std::string JsString(std::string_view text);

// One desktop's wallpaper as the read script reports it.
struct PlasmaWallpaper {
    std::string plugin;
    std::string image;  // as stored: usually a file URI
    std::string fillMode;
    bool operator==(const PlasmaWallpaper&) const = default;
};

inline constexpr int kFillTiled = 3;
inline constexpr int kFillCentred = 6;

std::string PlasmaReadScript();
std::vector<PlasmaWallpaper> ParsePlasmaReadOutput(std::string_view output);
// A monitor's picture: the monitor's top-left corner and the picture's URI.
struct PlasmaScreenPicture {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::string uri;
};

// Every desktop to org.kde.image with the URI and fill mode; a desktop that shows that URI already passes
// through the empty image first. With screens, each desktop takes its own screen's picture instead.
std::string PlasmaApplyScript(const std::string& imageUri, int fillMode,
                              const std::vector<PlasmaScreenPicture>& screens = {});
// Each saved desktop back, by index.
std::string PlasmaRestoreScript(const std::vector<PlasmaWallpaper>& saved);
std::string SerializePlasma(const std::vector<PlasmaWallpaper>& all);
std::vector<PlasmaWallpaper> DeserializePlasma(std::string_view text);

// The service is org.kde.plasmashell at /PlasmaShell, interface org.kde.PlasmaShell.
std::unique_ptr<BackEnd> MakeKdeBackEnd();

}  // namespace murello::linuxdesktop

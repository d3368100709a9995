// One picture prepared by the engine as the worker does it, for one layout, on a screen of the size
// given: what "Center", "Tile", "Fill", "Span" and "bars" (fit with "Blurred bars") cost against "fit". With
// "whole", Center as it was before the library kept only the part on show (the whole picture decoded and
// written). "span" is two monitors of the screen's size side by side: the box around them filled, then cut
// into the two monitors' bitmaps, as the walk does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PreparePicture.h"
#include "engine/SpannedComposite.h"
#include "gravlet/GravletImageLibrary.h"
#include "ports/ForwardingImageLibrary.h"
#include "ports/Layout.h"

namespace {

struct Screen final : murello::DesktopWallpaper {
    murello::Size size;
    std::vector<murello::Rect> monitors;
    std::vector<murello::Rect> Monitors() override { return monitors; }
    std::unique_ptr<murello::RegistryKey> OpenDesktopKey() override { return nullptr; }
    bool SetDeskWallpaper(std::int32_t, const std::string&) override { return true; }
    murello::Rect WorkArea() override { return {0, 0, size.width, size.height}; }
    murello::Size ScreenSize() override { return size; }
};

// The library as it was before parts were kept: Crop refused, every picture decoded and written whole.
class WholePictureLibrary final : public murello::ForwardingImageLibrary {
  public:
    using ForwardingImageLibrary::ForwardingImageLibrary;
    int Crop(murello::ImageObject, int, int, int, int) override { return 1; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(
            stderr,
            "usage: prepare_layout IN OUT.bmp SCREENW SCREENH fit|bars|center|tile|whole|fill|span\n");
        return 2;
    }
    Screen screen;
    screen.size = {std::atoi(argv[3]), std::atoi(argv[4])};
    const std::string mode = argv[5];
    murello::SharedSettings settings;
    settings.SetLayout(mode == "fit" || mode == "bars" ? murello::LayoutFitDesktop
                       : mode == "tile"                ? murello::LayoutTile
                       : mode == "fill"                ? murello::LayoutFill
                       : mode == "span"                ? murello::LayoutSpan
                                                       : murello::LayoutCenter);
    settings.SetBlurredBars(mode == "bars" ? 1 : 0);
    if (mode == "span") {
        screen.monitors = {{0, 0, screen.size.width, screen.size.height},
                           {screen.size.width, 0, 2 * screen.size.width, screen.size.height}};
    }
    murello::GravletImageLibrary parts;
    WholePictureLibrary whole(parts);
    murello::ImageLibrary& images = mode == "whole" ? static_cast<murello::ImageLibrary&>(whole) : parts;
    std::remove(argv[2]);  // a bitmap left from before must not pass for this one
    const auto result = murello::PreparePicture(images, screen, settings, argv[1], argv[2]);
    // A missing bitmap is a failure here (the engine leaves noticing it to the apply step).
    std::FILE* f = result ? std::fopen(argv[2], "rb") : nullptr;
    if (f == nullptr) {
        return 1;
    }
    std::fclose(f);
    if (mode == "span") {
        const std::string out = argv[2];
        std::vector<murello::DesktopWallpaper::MonitorPicture> halves;
        for (std::size_t i = 0; i < screen.monitors.size(); ++i) {
            halves.push_back({screen.monitors[i], out + "." + std::to_string(i + 1)});
        }
        std::string error;
        const bool cut = murello::CutSpannedParts(
            out, halves,
            [](const std::string& path, const std::string& bytes) {
                std::ofstream file(path, std::ios::binary | std::ios::trunc);
                file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                return static_cast<bool>(file.flush());
            },
            error);
        std::remove(argv[2]);
        if (!cut) {
            std::fprintf(stderr, "prepare_layout: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

// One picture prepared by the engine as the worker does it, for one layout, on a screen of the size
// given: what "Center" and "Tile" cost against "fit". With "whole", Center as it was before the library
// kept only the part on show (the whole picture decoded and written).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/PreparePicture.h"
#include "gravlet/GravletImageLibrary.h"
#include "ports/ForwardingImageLibrary.h"
#include "ports/Layout.h"

namespace {

struct Screen final : murello::DesktopWallpaper {
    murello::Size size;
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
        std::fprintf(stderr, "usage: prepare_layout IN OUT.bmp SCREENW SCREENH fit|center|tile|whole\n");
        return 2;
    }
    Screen screen;
    screen.size = {std::atoi(argv[3]), std::atoi(argv[4])};
    const std::string mode = argv[5];
    murello::SharedSettings settings;
    settings.SetLayout(mode == "fit"    ? murello::LayoutFitDesktop
                       : mode == "tile" ? murello::LayoutTile
                                        : murello::LayoutCenter);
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
    return 0;
}

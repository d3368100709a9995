// One picture through the library as the wallpaper rotator drives it, fitted to a box.
#include <cstdio>
#include <cstdlib>

#include "gravlet/gravlet.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: gravlet_convert IN OUT.bmp BOXW BOXH\n");
        return 2;
    }
    const double boxW = std::atof(argv[3]);
    const double boxH = std::atof(argv[4]);
    void* image = InitImageObject(argv[1], nullptr, -1, -1);
    ChangeImageFormat(image, 24);
    const int w = GetWidth(image);
    const int h = GetHeight(image);
    const double wr = w / boxW;
    const double hr = static_cast<float>(h / boxH);
    // The larger ratio rules both sides, so the picture fits the box and keeps its shape:
    // 4000x2160 into 1000x1080 gives ratios 4 and 2, hence 1000x540. A ratio below 1 enlarges.
    const double scale = wr > hr ? wr : hr;
    Stretch(image, static_cast<int>(w / scale), static_cast<int>(h / scale));
    const int result = Save(image, argv[2], -1);
    DeleteImageObject(image);
    return result;
}

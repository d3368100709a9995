// One picture through the library as the wallpaper rotator drives it, fitted to a box. With REPEATS, the
// conversion is done that many times in this one process and the median time of one is printed in ms,
// so that a process start (Wine's, above all) is not part of the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gravlet/gravlet.h"

namespace {

int Convert(const char* in, const char* out, double boxW, double boxH) {
    void* image = InitImageObject(in, nullptr, -1, -1);
    ChangeImageFormat(image, 24);
    const int w = GetWidth(image);
    const int h = GetHeight(image);
    const double wr = w / boxW;
    const double hr = static_cast<float>(h / boxH);
    const double scale = wr > hr ? wr : hr;
    Stretch(image, static_cast<int>(w / scale), static_cast<int>(h / scale));
    const int result = Save(image, out, -1);
    DeleteImageObject(image);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: gravlet_convert IN OUT.bmp BOXW BOXH [REPEATS]\n");
        return 2;
    }
    const double boxW = std::atof(argv[3]);
    const double boxH = std::atof(argv[4]);
    const int repeats = argc == 6 ? std::max(1, std::atoi(argv[5])) : 0;
    if (repeats == 0) {
        return Convert(argv[1], argv[2], boxW, boxH);
    }
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (Convert(argv[1], argv[2], boxW, boxH) != 0) {
            return 1;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%.0f\n", ms[ms.size() / 2]);
    return 0;
}

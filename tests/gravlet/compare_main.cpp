// gravlet_compare A.bmp B.bmp LIMIT: the two bitmaps the library wrote agree in size exactly and in every
// channel of every pixel within LIMIT. Prints the largest difference and the PSNR.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Fixtures.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gravlet_compare A.bmp B.bmp LIMIT\n");
        return 2;
    }
    std::string error;
    const fixtures::Picture a = fixtures::ReadOutputBmp(argv[1], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const fixtures::Picture b = fixtures::ReadOutputBmp(argv[2], &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (a.width != b.width || a.height != b.height) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    const int worst = fixtures::MaxDifference(a, b);
    std::printf("%dx%d, largest difference %d, PSNR %.1f dB\n", a.width, a.height, worst,
                fixtures::Psnr(a, b));
    return worst <= std::atoi(argv[3]) ? 0 : 1;
}

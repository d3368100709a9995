// The composite of a picture per monitor for the desktops that take one picture: two bitmaps side by
// side into one bitmap of the whole layout (not a test: it is timed from outside by bench/run).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/desktop/CompositeWriter.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: spanned_composite LEFT.bmp RIGHT.bmp WIDTH HEIGHT\n");
        return 2;
    }
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    std::string error;
    const auto out = murello::linuxdesktop::WriteSpannedComposite(
        {{{0, 0, w, h}, argv[1]}, {{w, 0, 2 * w, h}, argv[2]}}, false, error);
    if (!out) {
        std::fprintf(stderr, "spanned_composite: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", out->c_str());
    return 0;
}

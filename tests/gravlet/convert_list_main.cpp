// gravlet_convert_list LIST: converts every picture LIST names, in one process (under Wine a start
// costs more than a conversion). Each line: BOXW BOXH, a tab, the input, a tab, the output, paths in
// UTF-8. A box of 0 0 keeps the picture's size; any other is fitted as the rotator fits (largest size
// within the box, aspect kept). "crop L T W H" instead of a box keeps only that part (Crop). Whether each
// output was written is for the caller to check.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "gravlet/gravlet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gravlet_convert_list LIST\n");
        return 2;
    }
    std::ifstream list(argv[1], std::ios::binary);
    if (!list) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::string line;
    while (std::getline(list, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t tab = line.find('\t');
        const std::size_t tab2 = tab == std::string::npos ? tab : line.find('\t', tab + 1);
        if (tab2 == std::string::npos) {
            continue;
        }
        double boxW = 0, boxH = 0;
        std::istringstream box(line.substr(0, tab));
        std::string first;
        box >> first;
        int part[4] = {};
        const bool crop = first == "crop";
        if (crop) {
            box >> part[0] >> part[1] >> part[2] >> part[3];
        } else {
            std::istringstream(line.substr(0, tab)) >> boxW >> boxH;
        }
        const std::string in = line.substr(tab + 1, tab2 - tab - 1);
        const std::string out = line.substr(tab2 + 1);
        void* image = InitImageObject(in.c_str(), nullptr, -1, -1);
        ChangeImageFormat(image, 24);
        if (crop) {
            Crop(image, part[0], part[1], part[2], part[3]);
        } else if (boxW > 0 && boxH > 0) {
            const int w = GetWidth(image);
            const int h = GetHeight(image);
            const double wr = w / boxW;
            const double hr = h / boxH;
            const double scale = wr > hr ? wr : hr;
            Stretch(image, static_cast<int>(w / scale), static_cast<int>(h / scale));
        }
        Save(image, out.c_str(), -1);
        DeleteImageObject(image);
    }
    return 0;
}

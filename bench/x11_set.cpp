// The X11 root back end's set step on the screen in DISPLAY: a screen-sized 24-bit bitmap (written
// here) applied centred, repeated; prints the median wall time of one Apply in milliseconds.
// Usage: x11_set [repeats]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/linux/desktop/X11RootBackEnd.h"

namespace {

// Stores v low byte first, the order BMP headers use, whatever the machine's own order. The caller
// must leave four bytes free from at: Put32(bytes, 10, 54) writes 54, 0, 0, 0 to bytes 10 to 13.
void Put32(std::vector<char>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
}

void WriteBmp(const std::string& path, std::uint32_t w, std::uint32_t h) {
    // BMP rows are padded to a multiple of four bytes: a width of 1366 needs 4098 bytes of pixels
    // and gets a stride of 4100.
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. The vector starts zeroed, so
    // header fields not set below, and the row padding, stay 0.
    std::vector<char> bytes(54 + static_cast<std::size_t>(stride) * h);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, w);
    Put32(bytes, 22, h);
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + x * 3;
            // Blue, green, red. The casts keep the low byte, so the pattern repeats after 256
            // pixels.
            bytes[at] = static_cast<char>(x);
            bytes[at + 1] = static_cast<char>(y);
            bytes[at + 2] = static_cast<char>(x ^ y);
        }
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number; raising it to 1 keeps ms from being empty when the
    // median is read.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The screen record belongs to the connection, so its size is copied out before the
    // disconnect.
    const std::uint32_t w = screen->width_in_pixels;
    const std::uint32_t h = screen->height_in_pixels;
    xcb_disconnect(c);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "murello-x11-set";
    std::filesystem::create_directories(dir);
    const std::string bmp = (dir / "SCREEN.BMP").string();
    WriteBmp(bmp, w, h);
    auto backEnd = murello::linuxdesktop::MakeX11RootBackEnd({}, (dir / "keep").string());
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        murello::linuxdesktop::DesktopState state{.wallpaper = bmp, .tile = "0", .style = std::nullopt};
        // The clock covers Apply alone; writing the bitmap and making the back end stay outside
        // the measurement.
        const auto start = std::chrono::steady_clock::now();
        const auto status = backEnd->Apply(state, {});
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!status) {
            std::fprintf(stderr, "apply failed: %s\n", status.message.c_str());
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    // With an even number of runs this is the upper of the two middle values: 10 repeats print
    // ms[5], the sixth smallest.
    std::printf("%ux%u median %.1f ms (%d repeats)\n", w, h, ms[ms.size() / 2], repeats);
    std::filesystem::remove_all(dir);
    return 0;
}

// The bitmaps the X11 back end reads: any bytes are read or refused with a reason, never past the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/linux/desktop/BmpReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    murello::linuxdesktop::RgbImage image;
    std::string error;
    if (murello::linuxdesktop::DecodeBmp(std::span<const std::uint8_t>(data, size), image, error)) {
        FUZZ_CHECK(image.width > 0 && image.height > 0);
        FUZZ_CHECK(image.rgb.size() ==
                   static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    } else {
        FUZZ_CHECK(!error.empty());
    }
    return 0;
}

// Both platforms: the streaming readers first (libjpeg-turbo, giflib, libtiff, libpng), libwebp for WebP,
// the platform's fallback for the rest.
#include "gravlet/codecs/Codecs.h"

#include <cstring>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {

void FlattenOverBlack(const std::uint8_t* bgra, std::size_t width, std::uint8_t* bgr) {
    for (std::size_t x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const unsigned a = bgra[3];
        bgr[0] = static_cast<std::uint8_t>((bgra[0] * a + 127) / 255);
        bgr[1] = static_cast<std::uint8_t>((bgra[1] * a + 127) / 255);
        bgr[2] = static_cast<std::uint8_t>((bgra[2] * a + 127) / 255);
    }
}

std::unique_ptr<Decoder> OpenPlatformDecoder(const std::filesystem::path& file, const char* format,
                                             std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<Decoder> decoder;
    if (std::strcmp(format, "JPEG") == 0) {
        decoder = OpenJpegDecoder(file);
    } else if (std::strcmp(format, "GIF") == 0) {
        decoder = OpenGifDecoder(file);
    } else if (std::strcmp(format, "PNG") == 0) {
        decoder = OpenPngDecoder(file);
    } else if (std::strcmp(format, "WEBP") == 0) {
        // libwebp's answer is the last word.
        return OpenWebpDecoder(file, bytes);
    } else if (std::strcmp(format, "TIFF") == 0) {
        bool cut = false;
        decoder = OpenTiffDecoder(file, cut);
        if (cut) {
            return nullptr;  // a fallback would read on without the missing tags
        }
    }
    if (decoder) {
        return decoder;
    }
    // Variants the streaming readers leave out, and sampling layouts libjpeg declines, go to the
    // fallback from the whole file.
    if (bytes.empty()) {
        const char* again = ReadFile(file, bytes) ? DetectFormat(bytes) : nullptr;
        if (again == nullptr || std::strcmp(again, format) != 0) {  // changed since its first bytes
            return nullptr;
        }
    }
    return OpenFallbackDecoder(file, std::move(bytes), format);
}

}  // namespace gravlet

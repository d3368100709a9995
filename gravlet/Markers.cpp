/*
 * Walks the segments at the head of a JPEG to find the EXIF orientation and whether an Adobe
 * segment is present. The segment walk hands the bytes after the Exif signature to the TIFF
 * reader, which follows offsets relative to that block's start. Damaged data ends the search
 * quietly, keeping what was already found.
 */
#include <cstring>

#include "gravlet/Decoder.h"
#include "ports/ByteOrder.h"

namespace gravlet {
namespace {

unsigned Read16(const std::uint8_t* p, bool little) {
    return little ? murello::ReadLe16(p) : murello::ReadBe16(p);
}
std::uint32_t Read32(const std::uint8_t* p, bool little) {
    return little ? murello::ReadLe32(p) : murello::ReadBe32(p);
}

}  // namespace

int TiffOrientation(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 1;
    }
    bool little = false;
    if (data[0] == 'I' && data[1] == 'I') {
        little = true;
    } else if (!(data[0] == 'M' && data[1] == 'M')) {
        return 1;
    }
    if (Read16(data + 2, little) != 42) {
        return 1;
    }
    const std::uint32_t ifd = Read32(data + 4, little);
    // Testing ifd against size first keeps the unsigned subtraction from wrapping.
    if (ifd > size || size - ifd < 2) {
        return 1;
    }
    const unsigned entries = Read16(data + ifd, little);
    for (unsigned i = 0; i < entries; ++i) {
        // Twelve-byte entries follow the two-byte count: with ifd 8, entry 1 starts at 22.
        const std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (at + 12 > size) {
            break;
        }
        if (Read16(data + at, little) == 0x0112 && Read16(data + at + 2, little) == 3) {  // SHORT
            // A SHORT fills the first two bytes of the four-byte value field in either byte order.
            const unsigned value = Read16(data + at + 8, little);
            return (value >= 1 && value <= 8) ? static_cast<int>(value) : 1;
        }
    }
    return 1;
}

JpegMarkers ScanJpegMarkers(const std::uint8_t* data, std::size_t size) {
    JpegMarkers markers;
    bool exifSeen = false;
    std::size_t at = 2;  // after SOI
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            break;
        }
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) {  // start of scan or end of image: no more headers
            break;
        }
        const std::size_t length = Read16(data + at + 2, false);
        // The length counts its own two bytes, so a smaller value would wrap payloadSize.
        if (length < 2 || at + 2 + length > size) {
            break;
        }
        const std::uint8_t* payload = data + at + 4;
        const std::size_t payloadSize = length - 2;
        // Only the first Exif segment counts, even if its orientation is unusable.
        if (marker == 0xE1 && !exifSeen && payloadSize >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0) {
            exifSeen = true;
            markers.orientation = TiffOrientation(payload + 6, payloadSize - 6);
        } else if (marker == 0xEE && payloadSize >= 5 && std::memcmp(payload, "Adobe", 5) == 0) {
            markers.adobe = true;
        }
        at += 2 + length;
    }
    return markers;
}

}  // namespace gravlet

// The JPEG marker scan and the TIFF orientation reader, over any bytes: bounds-checked, and the
// orientation always one of the eight EXIF values.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "gravlet/Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gravlet::JpegMarkers markers = gravlet::ScanJpegMarkers(data, size);
    FUZZ_CHECK(markers.orientation >= 1 && markers.orientation <= 8);
    const int orientation = gravlet::TiffOrientation(data, size);
    FUZZ_CHECK(orientation >= 1 && orientation <= 8);
    return 0;
}

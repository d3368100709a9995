#pragma once
// The codec layer behind the C functions. One back end per platform library sits behind this interface
// (GraphicsMagick and libjpeg-turbo here); the object logic, resampling and the bitmap writer are shared.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gravlet/Bitmap.h"

namespace gravlet {

class Decoder {
  public:
    virtual ~Decoder() = default;
    // Size as stored (before orientation) and the EXIF orientation, 1 when none.
    virtual int StoredWidth() const = 0;
    virtual int StoredHeight() const = 0;
    virtual int Orientation() const = 0;
    // Decodes the pixels, as stored (not oriented), at least minWidth x minHeight of the stored size
    // where the codec can decode smaller (0 means full size). False on any error, truncation included.
    virtual bool Decode(int minWidth, int minHeight, Bitmap& out) = 0;
};

// The file's bytes, read whole within kMaxFileBytes. False for a missing file, a folder, or a read error.
bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes);

// Picks the decoder from the content (and, for Targa, which has no signature, from the name). Null when
// the header cannot be read or declares more than the pixel budget.
std::unique_ptr<Decoder> OpenDecoder(const char* path);

// Back ends.
std::unique_ptr<Decoder> OpenJpegDecoder(std::vector<std::uint8_t> bytes);
// Takes the bytes only when it accepts the file (uncompressed 16/32-bit BMP).
std::unique_ptr<Decoder> OpenBmpDirectDecoder(std::vector<std::uint8_t>& bytes);
std::unique_ptr<Decoder> OpenMagickDecoder(std::vector<std::uint8_t> bytes, const char* format);

// The EXIF orientation in a JPEG's APP1 segment (1 when none) and whether an Adobe APP14 segment is
// present (its CMYK is stored inverted). Bounds-checked against any bytes.
struct JpegMarkers {
    int orientation = 1;
    bool adobe = false;
};
JpegMarkers ScanJpegMarkers(const std::uint8_t* data, std::size_t size);
// The orientation tag in a TIFF structure (EXIF payload or a TIFF file), 1 when none or out of range.
int TiffOrientation(const std::uint8_t* data, std::size_t size);

}  // namespace gravlet

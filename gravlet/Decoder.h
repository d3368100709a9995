#pragma once
// The codec layer behind the C functions. One back end per platform library sits behind this interface
// (GraphicsMagick, libjpeg-turbo, libtiff, giflib and our own readers of the simple formats here); the object
// logic, resampling and the bitmap writer are shared.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gravlet/Bitmap.h"
#include "gravlet/Rows.h"

namespace gravlet {

class Decoder {
  public:
    virtual ~Decoder() = default;
    // Size as stored (before orientation) and the EXIF orientation, 1 when none.
    virtual int StoredWidth() const = 0;
    virtual int StoredHeight() const = 0;
    virtual int Orientation() const = 0;
    // Decodes the pixels, as stored (not oriented), into sink, at least minWidth x minHeight of the
    // stored size where the codec can decode smaller (0 means full size). False on any error,
    // truncation included; the sink may then have had some rows.
    virtual bool Decode(int minWidth, int minHeight, RowSink& sink) = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
FilePtr OpenRead(const std::filesystem::path& file);

// Reads a file in blocks, byte by byte for the RLE readers, without holding the file.
class FileReader {
  public:
    explicit FileReader(FilePtr file) : file_(std::move(file)) {}
    // Next byte, or -1 at the end or on an error.
    int Get() {
        if (at_ == size_ && !Fill()) {
            return -1;
        }
        return buffer_[at_++];
    }
    // Exactly n bytes into out; false when the file ends first.
    bool Read(std::uint8_t* out, std::size_t n);
    bool Seek(long offset, int whence);

  private:
    bool Fill();
    FilePtr file_;
    std::uint8_t buffer_[1 << 16];
    std::size_t at_ = 0;
    std::size_t size_ = 0;
};

// The file's bytes, read whole within kMaxFileBytes. False for a missing file, a folder, or a read error.
bool ReadFile(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);

// Picks the decoder from the content (and, for Targa, which has no signature, from the name). Null when
// the header cannot be read or declares more than the pixel budget.
std::unique_ptr<Decoder> OpenDecoder(const char* path);

// Back ends. The streaming ones take the file's path (found already) and its size.
std::unique_ptr<Decoder> OpenJpegDecoder(const std::filesystem::path& file);
std::unique_ptr<Decoder> OpenPcxDecoder(const std::filesystem::path& file, std::uint64_t size);
std::unique_ptr<Decoder> OpenTgaDecoder(const std::filesystem::path& file, std::uint64_t size);
// Null for the variants they leave to the general decoder (and for files they cannot read).
std::unique_ptr<Decoder> OpenGifDecoder(const std::filesystem::path& file);
// cut: the file ends inside its own tag data, so no decoder may read it.
std::unique_ptr<Decoder> OpenTiffDecoder(const std::filesystem::path& file, bool& cut);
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

#pragma once
// The decoders behind the C functions. The portable readers (PCX, Targa, direct BMP) and the object
// logic, resampling and bitmap writer are shared; each platform's codecs sit in a folder of their own
// under gravlet/codecs/, behind the one function of gravlet/codecs/Codecs.h.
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
    // Decodes only the window (within the stored size) at full size, into sink as window.width x
    // window.height. This default decodes whole rows and drops what lies outside; codecs that can skip
    // rows or columns themselves do better. Rows past the window need not be read: a picture damaged
    // only there still gives its window.
    virtual bool DecodeWindow(const Window& window, RowSink& sink);
    // The window as DecodeWindow gives it, or, where the codec can decode smaller, scaled down to the
    // smallest size of at least minWidth x minHeight (the sink is told the size made). For a part that is
    // then scaled down anyway (a filled picture): far less to decode. This default decodes at full size.
    virtual bool DecodeWindowScaled(const Window& window, int minWidth, int minHeight, RowSink& sink);
};

struct FileCloser {
    // Files that are only read: closing one loses nothing.
    void operator()(std::FILE* f) const { (void)std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
// Files read through the platform's own calls (gravlet/files/<platform>/Files.cpp), so that any name
// opens. Null on failure.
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

// The format the content shows ("JPEG", "BMP", "GIF", "TIFF", "PCX", "PNG", "WEBP", "TGA"), null for none.
// Targa has no signature: its fixed header fields must all be plausible.
const char* DetectFormat(const std::vector<std::uint8_t>& head);

// Picks the decoder from the content, never the name. Null when the header cannot be read or declares
// more than the pixel budget.
std::unique_ptr<Decoder> OpenDecoder(const char* path);

// The portable readers. They take the file's path (found already) and its size, and give null for the
// variants they leave to the platform's codecs.
std::unique_ptr<Decoder> OpenPcxDecoder(const std::filesystem::path& file, std::uint64_t size);
std::unique_ptr<Decoder> OpenTgaDecoder(const std::filesystem::path& file, std::uint64_t size);
// Takes the bytes only when it accepts the file (uncompressed 16/32-bit BMP).
std::unique_ptr<Decoder> OpenBmpDirectDecoder(std::vector<std::uint8_t>& bytes);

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

#pragma once
// Fixture pictures for the library's tests, written here byte by byte from known patterns (BMP, PCX,
// Targa, PPM) or encoded from a PPM by the gm / ImageMagick command-line tools (GIF, JPEG, TIFF), and
// the reader of the library's own output bitmaps.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // rows top-down
    Rgb& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// An indexed pattern: palette of n colours and an index per pixel, asymmetric in x and y so that any
// flip or rotation shows.
struct Indexed {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> index;
    std::uint8_t At(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
    Picture ToPicture() const;
};
Indexed MakeIndexed(int width, int height, int colours);
// Truecolour and smooth (for lossy codecs) patterns.
Picture MakeTrueColour(int width, int height);
Picture MakeSmooth(int width, int height);

// The stored picture that a viewer must turn by EXIF orientation o to show `shown`.
Picture StoredFor(const Picture& shown, int orientation);

using Bytes = std::vector<std::uint8_t>;
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// BMP variants.
enum class BmpCompression { Rgb, Rle8, Rle4, Bitfields };
struct BmpOptions {
    int bits = 24;
    BmpCompression compression = BmpCompression::Rgb;
    int headerSize = 40;  // 12 (OS/2 1.x), 40, 108 (V4), 124 (V5)
    bool topDown = false;
    bool rleLastEol = true;  // RLE: end every line with an end-of-line, also the last before end-of-bitmap
    std::uint32_t masks[4] = {};  // BITFIELDS: R, G, B, A
};
Bytes EncodeBmp(const Indexed& indexed, const Picture& picture, const BmpOptions& options);
// What a 16-bit BITFIELDS or 5-5-5 BMP (or Targa) can hold of a picture: channels cut to the mask's bits
// and widened back the usual way.
Picture Quantise(const Picture& picture, int redBits, int greenBits, int blueBits);

// PCX: bits 1 (one plane), 4 (four planes of one bit), 8 (one plane, palette at the end), 24 (three planes).
Bytes EncodePcx(const Indexed& indexed, const Picture& picture, int bits);

// Targa.
struct TgaOptions {
    int type = 2;  // 1, 2, 3, 9, 10, 11
    int depth = 24;
    bool topDown = false;
};
Bytes EncodeTga(const Indexed& indexed, const Picture& picture, const TgaOptions& options,
                const std::vector<std::uint8_t>* alpha = nullptr);

// GIF, written here: one frame per entry, LZW with a clear code often enough that every code stays
// 9 bits wide (a valid stream any decoder reads), or `codes` as the frame's raw 9-bit code stream.
struct GifFrameOptions {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> index;  // width * height, rows top-down
    std::vector<Rgb> localPalette;    // empty: the global one
    bool interlaced = false;
    int transparent = -1;
    std::vector<unsigned> codes;  // non-empty: written instead of the encoded indices
};
Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<Rgb>& globalPalette,
                const std::vector<GifFrameOptions>& frames);

// A baseline TIFF whose strips hold the bytes given as they stand (so any compression can be faked),
// the directory before them; width, height, photometric and bits as named.
struct TiffOptions {
    int width = 0, height = 0;
    int bits = 8, samples = 3, photometric = 2, compression = 1;
    int rowsPerStrip = 0;          // 0: the height
    std::uint32_t stripBytes = 0;  // non-zero: the byte count claimed for the last strip
};
Bytes EncodeTiff(const TiffOptions& o, const Bytes& strip);
Bytes EncodeTiff(const TiffOptions& o, const std::vector<Bytes>& strips);

// Binary PAM with an alpha channel (RGB_ALPHA), for the tools to encode from.
Bytes EncodePam(const Picture& picture, const std::vector<std::uint8_t>& alpha);

// A JPEG with an EXIF segment holding only the orientation tag inserted right after its SOI.
Bytes WithExifOrientation(const Bytes& jpeg, int orientation);

// Binary PPM, 8 or 16 bits per sample.
Bytes EncodePpm(const Picture& picture, bool sixteenBits = false);

// Whether the encoding tools (gm, ImageMagick) can run here. A Windows build cannot start them: there the
// formats only they encode are checked by the cross check instead, which converts the same tool-made
// samples with the Linux library and with Gravlet.dll under Wine.
bool ToolsAvailable();
// Whether this is the Windows build (the library's codecs are then WIC's).
bool WindowsBuild();
// Runs a command line; true when it exits 0 (always false without the tools).
bool Run(const std::string& command);
std::string Quote(const std::filesystem::path& path);
// A path as the library takes it: UTF-8.
std::string Utf8(const std::filesystem::path& path);

// The library's output, checked for the one bitmap layout it writes. Empty picture (and a message) when
// the file is not exactly that.
Picture ReadOutputBmp(const std::filesystem::path& path, std::string* error);

// Comparison helpers.
int MaxDifference(const Picture& a, const Picture& b);
double Psnr(const Picture& a, const Picture& b);

// A fresh temporary folder removed at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace fixtures

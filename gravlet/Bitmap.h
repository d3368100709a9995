#pragma once
// A decoded picture: 8-bit B, G, R triples, rows top-down, no padding.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gravlet {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;

    std::size_t Stride() const { return static_cast<std::size_t>(width) * 3; }
    std::uint8_t* Row(int y) { return bgr.data() + static_cast<std::size_t>(y) * Stride(); }
    const std::uint8_t* Row(int y) const { return bgr.data() + static_cast<std::size_t>(y) * Stride(); }
};

// Budgets. A header declaring more than kMaxHeaderPixels is refused before any decode; no decoded or
// resampled bitmap may exceed kMaxBitmapPixels (3 bytes each), so one picture stays within a few hundred MB.
inline constexpr std::uint64_t kMaxHeaderPixels = 300'000'000;
inline constexpr std::uint64_t kMaxBitmapPixels = 64'000'000;
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

// Allocates a width x height bitmap within the budget; false (and an empty bitmap) when it does not fit.
bool Allocate(Bitmap& bitmap, int width, int height);

// EXIF orientation (1..8) applied to the pixels, so the result is as the picture is meant to be shown.
Bitmap Orient(Bitmap source, int orientation);
// Whether an orientation swaps width and height.
inline bool SwapsAxes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}
// Where the pixel shown at (x, y) is stored, for a picture stored as width x height.
struct Point {
    int x = 0;
    int y = 0;
};
Point StoredPoint(int orientation, int width, int height, int x, int y);

// Separable resampling to exactly width x height (Lanczos, 3 lobes; also when enlarging).
bool Resample(const Bitmap& source, int width, int height, Bitmap& out);

// Writes a 24-bit BI_RGB bottom-up bitmap through a temporary file in the same folder and a rename.
bool WriteBmp(const Bitmap& bitmap, const char* path);

}  // namespace gravlet

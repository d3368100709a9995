// The resampler's vector kernels against its plain loops, on the sizes where they part ways: odd and even
// tap counts, rows too short for a whole vector step, enlargement along one axis, one-pixel sides. Built
// with the resampler's own source, since the library exports only its C functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "gravlet/Rows.h"

namespace gravlet {
namespace {

Bitmap Noisy(int w, int h, unsigned seed) {
    Bitmap b;
    b.width = w;
    b.height = h;
    b.bgr.resize(b.Stride() * static_cast<std::size_t>(h));
    std::mt19937 random(seed);
    // Edges and noise over a ramp: the extremes make the sums overshoot 0 and 255, so clamping counts.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.Row(y) + static_cast<std::size_t>(x) * 3;
            const bool edge = ((x / 3) + (y / 2)) % 2 == 0;
            p[0] = static_cast<std::uint8_t>(edge ? 255 : 0);
            p[1] = static_cast<std::uint8_t>((x * 255) / std::max(1, w - 1));
            p[2] = static_cast<std::uint8_t>(random() & 0xFF);
        }
    }
    return b;
}

Bitmap Resampled(const Bitmap& source, int w, int h, bool plain) {
    Resampler::plainKernels = plain;
    Bitmap out;
    EXPECT_TRUE(Resample(source, w, h, out));
    Resampler::plainKernels = false;
    return out;
}

TEST(ResampleKernels, MatchThePlainLoops) {
    struct Case {
        int fromW, fromH, toW, toH;
    };
    const Case cases[] = {
        {600, 400, 324, 216},  // 4K fit's ratio from a whole decode
        {601, 401, 320, 213},  // odd sizes
        {375, 250, 324, 216},  // slight reduction: few taps
        {300, 200, 324, 216},  // enlargement
        {640, 40, 41, 400},    // shrink across, grow down
        {5, 7, 3, 2},          // shorter than one vector step
        {7, 5, 1, 1},          // one pixel
        {1, 9, 4, 3},          // one column widened
        {9000, 3, 17, 3},      // very many taps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH);
        const Bitmap source = Noisy(c.fromW, c.fromH, static_cast<unsigned>(c.fromW * 31 + c.toW));
        const Bitmap vector = Resampled(source, c.toW, c.toH, false);
        const Bitmap plain = Resampled(source, c.toW, c.toH, true);
        ASSERT_EQ(vector.width, c.toW);
        ASSERT_EQ(vector.height, c.toH);
        ASSERT_EQ(vector.bgr.size(), plain.bgr.size());
        int worst = 0;
        for (std::size_t i = 0; i < plain.bgr.size(); ++i) {
            worst = std::max(worst, std::abs(int{vector.bgr[i]} - int{plain.bgr[i]}));
        }
        // A fused multiply-add rounds once where the plain loop rounds twice: a sum on a half may land on
        // the other side of it, never further.
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace gravlet

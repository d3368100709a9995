// Separable Lanczos resampling over a stream of rows. Each source row is widened to four floats a pixel
// (B, G, R and a spare lane) so that the horizontal pass works on whole pixels in one SIMD register; the
// vertical pass is a plain weighted sum of contiguous rows, which the compiler vectorises.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#include "gravlet/Rows.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GRAVLET_X86_AVX2 1
#endif

namespace gravlet {
namespace {

constexpr double kSupport = 3.0;
// Taps, ring and scratch rows together; a request beyond it (a huge enlargement along one axis with a
// huge reduction along the other) fails instead of exhausting memory.
constexpr std::uint64_t kMaxWorkBytes = 256ull << 20;

using V4 = float __attribute__((vector_size(16)));

// sin(x)/x has no value at 0, and a centre can fall exactly on a source pixel: reducing 3 to 1
// puts it at 1.5, which is where pixel 1 is sampled. The limit, 1, is returned there.
double Sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

// The wider sinc fades the inner one out to 0 at the ends. The side lobes are negative, for
// instance about -0.135 at x = 1.5, so weighted sums can leave 0..255.
double Lanczos3(double x) {
    return (x > -kSupport && x < kSupport) ? Sinc(x) * Sinc(x / kSupport) : 0.0;
}

inline V4 Load4(const float* p) {
    V4 v;
    // Copied rather than dereferenced, because rows of three floats a pixel put most pixels off a
    // 16-byte boundary.
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store4(float* p, V4 v) {
    std::memcpy(p, &v, sizeof v);
}

inline std::uint8_t ToByte(float v) {
    // Below zero the rounding is off, but every such value ends as 0; lround would cost the hot loop.
    const int i = static_cast<int>(v + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
    return static_cast<std::uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

#ifdef GRAVLET_X86_AVX2
// With AVX2 and FMA (chosen at run time) two taps of the horizontal pass go through one register, and the
// vertical pass keeps eight sums in registers over all its rows, writing bytes straight away. The same
// sums as the plain loops, but for the rounding of a fused multiply-add.
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return have && !Resampler::plainKernels.load(std::memory_order_relaxed);
}

// Widens BGR bytes to B, G, R, 0 floats four pixels at a time; returns how many pixels it did. Reads 16
// bytes for every 12 it uses, so it stops while six pixels are left.
__attribute__((target("avx2,fma"))) int WidenAvx2(const std::uint8_t* bgr, int width, float* wide) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int x = 0;
    for (; x + 6 <= width; x += 4) {
        const std::size_t xi = static_cast<std::size_t>(x);
        const __m128i px =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + xi * 3)), spread);
        _mm256_storeu_ps(wide + xi * 4, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(px)));
        _mm256_storeu_ps(wide + xi * 4 + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(px, 8))));
    }
    return x;
}

__attribute__((target("avx2,fma"))) void HorizontalAvx2(const float* wide, const float* weights,
                                                        std::size_t stride, const int* first,
                                                        const int* count, int outW, float* out) {
    const __m256i pairs = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    for (int x = 0; x < outW; ++x) {
        const std::size_t xi = static_cast<std::size_t>(x);
        const float* w = weights + xi * stride;
        const float* src = wide + static_cast<std::size_t>(first[xi]) * 4;
        const int n = count[xi];
        __m256 acc2 = _mm256_setzero_ps();
        int k = 0;
        for (; k + 1 < n; k += 2) {
            const __m128 w01 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k)));
            const __m256 wk = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(w01), pairs);
            acc2 = _mm256_fmadd_ps(wk, _mm256_loadu_ps(src + static_cast<std::size_t>(k) * 4), acc2);
        }
        __m128 acc = _mm_add_ps(_mm256_castps256_ps128(acc2), _mm256_extractf128_ps(acc2, 1));
        if (k < n) {
            acc = _mm_fmadd_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(src + static_cast<std::size_t>(k) * 4), acc);
        }
        // As in the plain loop, the spare lane lands on the next pixel's B and is overwritten.
        _mm_storeu_ps(out + xi * 3, acc);
    }
}

__attribute__((target("avx2,fma"))) void VerticalAvx2(const float* const* rows, const float* w, int count,
                                                      std::size_t n, std::uint8_t* dst) {
    std::size_t i = 0;
    const __m256 half = _mm256_set1_ps(0.5f);
    for (; i + 8 <= n; i += 8) {
        __m256 acc = _mm256_mul_ps(_mm256_set1_ps(w[0]), _mm256_loadu_ps(rows[0] + i));
        for (int k = 1; k < count; ++k) {
            acc = _mm256_fmadd_ps(_mm256_set1_ps(w[k]), _mm256_loadu_ps(rows[k] + i), acc);
        }
        // Truncated after adding a half, then saturated to 0..255: as ToByte.
        const __m256i v = _mm256_cvttps_epi32(_mm256_add_ps(acc, half));
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(words, words));
    }
    for (; i < n; ++i) {
        float sum = w[0] * rows[0][i];
        for (int k = 1; k < count; ++k) {
            sum = std::fma(w[k], rows[k][i], sum);
        }
        const int b = static_cast<int>(sum + 0.5f);  // NOLINT(bugprone-incorrect-roundings)
        dst[i] = static_cast<std::uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
    }
}
#endif

// Support (in source pixels) and tap stride of one axis, without building the taps.
int StrideFor(int sourceSize, int targetSize) {
    if (sourceSize == targetSize) {
        return 1;
    }
    const double filterScale = std::max(static_cast<double>(sourceSize) / targetSize, 1.0);
    // The 2 extra taps cover the floor and ceil at the window's ends. Reducing 1000 to 250 gives a
    // filter scale of 4, a support of 12 and 26 taps; enlarging gives 8. A window can't hold more
    // taps than the source has pixels.
    return std::min(static_cast<int>(std::ceil(kSupport * filterScale)) * 2 + 2, sourceSize);
}

}  // namespace

std::atomic<bool> Resampler::plainKernels{false};

Resampler::Taps Resampler::MakeTaps(int sourceSize, int targetSize) {
    Taps taps;
    taps.first.resize(static_cast<std::size_t>(targetSize));
    taps.count.resize(static_cast<std::size_t>(targetSize));
    taps.stride = StrideFor(sourceSize, targetSize);
    taps.weights.assign(static_cast<std::size_t>(targetSize) * static_cast<std::size_t>(taps.stride), 0.0f);
    // An axis can keep its size while the other one changes. It gets one tap of weight 1 per
    // output, so EmitReady needs no special case for an unchanged height.
    if (sourceSize == targetSize) {
        for (int i = 0; i < targetSize; ++i) {
            taps.first[static_cast<std::size_t>(i)] = i;
            taps.count[static_cast<std::size_t>(i)] = 1;
            taps.weights[static_cast<std::size_t>(i)] = 1.0f;
        }
        taps.maxCount = 1;
        return taps;
    }
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kSupport * filterScale;
    std::vector<double> w(static_cast<std::size_t>(taps.stride));
    for (int i = 0; i < targetSize; ++i) {
        // Pixel centres lie at half positions. Enlarging 100 to 200, output 10 has its centre at
        // 5.25 and takes source pixels 2 to 8; pixel 8, 3.25 away, gets weight 0.
        const double center = (i + 0.5) * scale;
        // Both ends only grow with i, which the ring of rows relies on.
        const int left = std::max(static_cast<int>(std::floor(center - support)), 0);
        const int right =
            std::min({static_cast<int>(std::ceil(center + support)), sourceSize, left + taps.stride});
        double total = 0.0;
        for (int j = left; j < right; ++j) {
            // Dividing by the filter scale stretches the kernel when reducing: at 4 to 1, a pixel
            // 8 away from the centre is weighed as if it were 2 away. When enlarging, the divisor
            // is 1.
            const double v = Lanczos3((j + 0.5 - center) / filterScale);
            w[static_cast<std::size_t>(j - left)] = v;
            total += v;
        }
        int first = left;
        int count = right - left;
        if (count <= 0 || total == 0.0) {  // cannot happen for a non-empty window, but never divide by it
            first = std::clamp(static_cast<int>(center), 0, sourceSize - 1);
            count = 1;
            w[0] = 1.0;
            total = 1.0;
        }
        // Dividing by the total makes the weights sum to 1, also where the picture's edge cuts the
        // window short, so flat areas keep their brightness up to the border.
        float* out = &taps.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(taps.stride)];
        for (int j = 0; j < count; ++j) {
            out[j] = static_cast<float>(w[static_cast<std::size_t>(j)] / total);
        }
        taps.first[static_cast<std::size_t>(i)] = first;
        taps.count[static_cast<std::size_t>(i)] = count;
        taps.maxCount = std::max(taps.maxCount, count);
    }
    return taps;
}

bool Resampler::Begin(int width, int height, bool bottomUp) {
    failed_ = true;
    if (width <= 0 || height <= 0 || wantWidth_ < 0 || wantHeight_ < 0) {
        return false;
    }
    sourceWidth_ = width;
    sourceHeight_ = height;
    bottomUp_ = bottomUp;
    const int outW = wantWidth_ > 0 ? wantWidth_ : width;
    const int outH = wantHeight_ > 0 ? wantHeight_ : height;
    copy_ = outW == width && outH == height;
    rowsIn_ = 0;
    rowsOut_ = 0;
    if (!copy_) {
        const std::uint64_t hStride = static_cast<std::uint64_t>(StrideFor(width, outW));
        const std::uint64_t vStride = static_cast<std::uint64_t>(StrideFor(height, outH));
        const std::uint64_t rowFloats = static_cast<std::uint64_t>(outW) * 3 + 1;
        const std::uint64_t work =
            4 * (hStride * static_cast<std::uint64_t>(outW) + vStride * static_cast<std::uint64_t>(outH) +
                 vStride * rowFloats + rowFloats + static_cast<std::uint64_t>(width) * 4);
        if (work > kMaxWorkBytes) {
            return false;
        }
    }
    outHeight_ = outH;
    // The budget holds for a result that is not kept too: it bounds the file as much as the memory.
    if (static_cast<std::uint64_t>(outW) * static_cast<std::uint64_t>(outH) > kMaxBitmapPixels) {
        return false;
    }
    // Without the whole result kept, one row is made at a time and handed to the tap.
    if (!Allocate(out_, outW, keep_ ? outH : 1)) {
        return false;
    }
    if (!copy_) {
        try {
            horizontal_ = MakeTaps(width, outW);
            vertical_ = MakeTaps(height, outH);
            widened_.assign(static_cast<std::size_t>(width) * 4, 0.0f);
            ringStride_ = static_cast<std::size_t>(outW) * 3 + 1;
            ring_.assign(ringStride_ * static_cast<std::size_t>(vertical_.maxCount), 0.0f);
            sum_.assign(ringStride_, 0.0f);
            rowPointers_.assign(static_cast<std::size_t>(vertical_.maxCount), nullptr);
        } catch (const std::bad_alloc&) {
            out_ = Bitmap{};
            return false;
        }
    }
    failed_ = false;
    return true;
}

void Resampler::Horizontal(const std::uint8_t* bgr, float* out) {
    const int outW = out_.width;
    if (outW == sourceWidth_) {
        for (std::size_t i = 0, n = static_cast<std::size_t>(outW) * 3; i < n; ++i) {
            out[i] = bgr[i];
        }
        return;
    }
    float* __restrict wide = widened_.data();
    int widened = 0;
#ifdef GRAVLET_X86_AVX2
    if (HaveAvx2()) {
        widened = WidenAvx2(bgr, sourceWidth_, wide);
    }
#endif
    for (int x = widened; x < sourceWidth_; ++x) {
        wide[x * 4] = bgr[x * 3];
        wide[x * 4 + 1] = bgr[x * 3 + 1];
        wide[x * 4 + 2] = bgr[x * 3 + 2];
    }
    const std::size_t stride = static_cast<std::size_t>(horizontal_.stride);
    const float* weights = horizontal_.weights.data();
#ifdef GRAVLET_X86_AVX2
    if (HaveAvx2()) {
        HorizontalAvx2(wide, weights, stride, horizontal_.first.data(), horizontal_.count.data(), outW, out);
        return;
    }
#endif
    for (int x = 0; x < outW; ++x) {
        const std::size_t xi = static_cast<std::size_t>(x);
        const float* w = weights + xi * stride;
        const float* s = wide + static_cast<std::size_t>(horizontal_.first[xi]) * 4;
        V4 acc = w[0] * Load4(s);
        for (int k = 1, n = horizontal_.count[xi]; k < n; ++k) {
            acc += w[k] * Load4(s + static_cast<std::size_t>(k) * 4);
        }
        // Four lanes written at 3 * x: the spare lane lands on the next pixel's B (or the row's slack
        // float), which the next store overwrites.
        Store4(out + xi * 3, acc);
    }
}

void Resampler::EmitReady() {
    const std::size_t n = static_cast<std::size_t>(out_.width) * 3;
    const int ringRows = vertical_.maxCount;
    while (rowsOut_ < outHeight_) {
        const std::size_t yi = static_cast<std::size_t>(rowsOut_);
        const int first = vertical_.first[yi];
        const int count = vertical_.count[yi];
        if (first + count > rowsIn_) {
            return;
        }
        const float* w = &vertical_.weights[yi * static_cast<std::size_t>(vertical_.stride)];
        const int y = bottomUp_ ? outHeight_ - 1 - rowsOut_ : rowsOut_;
        std::uint8_t* __restrict dst = RowOf(y);
#ifdef GRAVLET_X86_AVX2
        if (HaveAvx2()) {
            for (int k = 0; k < count; ++k) {
                rowPointers_[static_cast<std::size_t>(k)] =
                    &ring_[static_cast<std::size_t>((first + k) % ringRows) * ringStride_];
            }
            VerticalAvx2(rowPointers_.data(), w, count, n, dst);
            ++rowsOut_;
            if (tap_ != nullptr) {
                tap_->Made(y, dst);
            }
            continue;
        }
#endif
        float* __restrict sum = sum_.data();
        {
            const float* __restrict s = &ring_[static_cast<std::size_t>(first % ringRows) * ringStride_];
            const float wk = w[0];
            for (std::size_t i = 0; i < n; ++i) {
                sum[i] = wk * s[i];
            }
        }
        for (int k = 1; k < count; ++k) {
            const float* __restrict s =
                &ring_[static_cast<std::size_t>((first + k) % ringRows) * ringStride_];
            const float wk = w[k];
            for (std::size_t i = 0; i < n; ++i) {
                sum[i] += wk * s[i];
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = ToByte(sum[i]);
        }
        ++rowsOut_;
        if (tap_ != nullptr) {
            tap_->Made(y, dst);
        }
    }
}

void Resampler::Row(const std::uint8_t* bgr) {
    if (failed_ || rowsIn_ >= sourceHeight_) {
        failed_ = true;  // more rows than announced
        return;
    }
    if (copy_) {
        const int y = bottomUp_ ? sourceHeight_ - 1 - rowsIn_ : rowsIn_;
        std::memcpy(RowOf(y), bgr, out_.Stride());
        ++rowsIn_;
        if (tap_ != nullptr) {
            tap_->Made(y, RowOf(y));
        }
        return;
    }
    Horizontal(bgr, &ring_[static_cast<std::size_t>(rowsIn_ % vertical_.maxCount) * ringStride_]);
    ++rowsIn_;
    EmitReady();
}

bool Resampler::WorthAThread() const {
    // Copies are cheap; below this much work a thread costs more than it saves.
    constexpr std::uint64_t kMinPixels = 100'000;
    return !failed_ && !copy_ &&
           static_cast<std::uint64_t>(sourceWidth_) * static_cast<std::uint64_t>(sourceHeight_) +
                   static_cast<std::uint64_t>(out_.width) * static_cast<std::uint64_t>(outHeight_) >=
               kMinPixels;
}

bool Resampler::Finish(Bitmap& out) {
    const bool complete =
        !failed_ && rowsIn_ == sourceHeight_ && (copy_ || rowsOut_ == outHeight_) && out_.width > 0;
    if (!complete) {
        return false;
    }
    if (keep_) {
        out = std::move(out_);
    } else {
        out = Bitmap{out_.width, outHeight_, {}};
    }
    out_ = Bitmap{};
    failed_ = true;
    return true;
}

// Feeds a whole bitmap through the streaming path, top row first. A size of 0 is rejected here,
// although Resampler itself takes it to mean the source's size.
bool Resample(const Bitmap& source, int width, int height, Bitmap& out) {
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    Resampler resampler(width, height);
    if (!resampler.Begin(source.width, source.height, false)) {
        return false;
    }
    for (int y = 0; y < source.height; ++y) {
        resampler.Row(source.Row(y));
    }
    return resampler.Finish(out);
}

}  // namespace gravlet

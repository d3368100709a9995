#include "gravlet/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace gravlet {
namespace {

constexpr int kPrecision = 14;
constexpr double kSupport = 3.0;

double Sinc(double x) {
    if (x == 0.0) {
        return 1.0;
    }
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

double Lanczos3(double x) {
    return (x > -kSupport && x < kSupport) ? Sinc(x) * Sinc(x / kSupport) : 0.0;
}

// For each output index along one axis: the first source index and fixed-point weights summing to
// exactly 1 << kPrecision, so flat areas stay exactly flat.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int32_t> weights;  // count.size() * stride
    int stride = 0;
};

Taps MakeTaps(int sourceSize, int targetSize) {
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kSupport * filterScale;
    Taps taps;
    taps.stride = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(static_cast<std::size_t>(targetSize));
    taps.count.resize(static_cast<std::size_t>(targetSize));
    taps.weights.assign(static_cast<std::size_t>(targetSize) * static_cast<std::size_t>(taps.stride), 0);
    std::vector<double> w(static_cast<std::size_t>(taps.stride));
    for (int i = 0; i < targetSize; ++i) {
        const double center = (i + 0.5) * scale;
        int left = static_cast<int>(std::floor(center - support));
        int right = static_cast<int>(std::ceil(center + support));
        left = std::max(left, 0);
        right = std::min(right, sourceSize);
        right = std::min(right, left + taps.stride);
        double total = 0.0;
        for (int j = left; j < right; ++j) {
            const double v = Lanczos3((j + 0.5 - center) / filterScale);
            w[static_cast<std::size_t>(j - left)] = v;
            total += v;
        }
        if (total == 0.0) {  // cannot happen for a non-empty window, but never divide by it
            left = std::clamp(static_cast<int>(center), 0, sourceSize - 1);
            right = left + 1;
            w[0] = 1.0;
            total = 1.0;
        }
        std::int32_t* out =
            &taps.weights[static_cast<std::size_t>(i) * static_cast<std::size_t>(taps.stride)];
        std::int32_t sum = 0;
        int largest = 0;
        for (int j = 0; j < right - left; ++j) {
            out[j] = static_cast<std::int32_t>(
                std::lround(w[static_cast<std::size_t>(j)] / total * (1 << kPrecision)));
            sum += out[j];
            if (out[j] > out[largest]) {
                largest = j;
            }
        }
        out[largest] += (1 << kPrecision) - sum;
        taps.first[static_cast<std::size_t>(i)] = left;
        taps.count[static_cast<std::size_t>(i)] = right - left;
    }
    return taps;
}

std::uint8_t Clamp8(std::int32_t accumulated) {
    const std::int32_t v = (accumulated + (1 << (kPrecision - 1))) >> kPrecision;
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Rows [0, rows) of source, resampled along x into out (same row count, width from taps).
void Horizontal(const Bitmap& source, const Taps& taps, Bitmap& out) {
    const int outWidth = out.width;
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* src = source.Row(y);
        std::uint8_t* dst = out.Row(y);
        for (int x = 0; x < outWidth; ++x) {
            const std::size_t xi = static_cast<std::size_t>(x);
            const std::int32_t* w = &taps.weights[xi * static_cast<std::size_t>(taps.stride)];
            const std::uint8_t* s = src + static_cast<std::size_t>(taps.first[xi]) * 3;
            std::int32_t b = 0;
            std::int32_t g = 0;
            std::int32_t r = 0;
            for (int k = 0; k < taps.count[xi]; ++k, s += 3) {
                b += w[k] * s[0];
                g += w[k] * s[1];
                r += w[k] * s[2];
            }
            dst[xi * 3] = Clamp8(b);
            dst[xi * 3 + 1] = Clamp8(g);
            dst[xi * 3 + 2] = Clamp8(r);
        }
    }
}

void Vertical(const Bitmap& source, const Taps& taps, Bitmap& out) {
    const std::size_t n = out.Stride();
    std::vector<std::int32_t> acc(n);
    for (int y = 0; y < out.height; ++y) {
        const std::size_t yi = static_cast<std::size_t>(y);
        const std::int32_t* w = &taps.weights[yi * static_cast<std::size_t>(taps.stride)];
        std::fill(acc.begin(), acc.end(), 0);
        for (int k = 0; k < taps.count[yi]; ++k) {
            const std::uint8_t* s = source.Row(taps.first[yi] + k);
            const std::int32_t wk = w[k];
            for (std::size_t i = 0; i < n; ++i) {
                acc[i] += wk * s[i];
            }
        }
        std::uint8_t* dst = out.Row(y);
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = Clamp8(acc[i]);
        }
    }
}

}  // namespace

bool Resample(const Bitmap& source, int width, int height, Bitmap& out) {
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) {
        return false;
    }
    if (width == source.width && height == source.height) {
        out = source;
        return true;
    }
    Bitmap horizontal;
    const Bitmap* rows = &source;
    if (width != source.width) {
        if (!Allocate(horizontal, width, source.height)) {
            return false;
        }
        Horizontal(source, MakeTaps(source.width, width), horizontal);
        rows = &horizontal;
    }
    if (height == source.height) {
        out = std::move(horizontal);
        return true;
    }
    if (!Allocate(out, width, height)) {
        return false;
    }
    Vertical(*rows, MakeTaps(source.height, height), out);
    return true;
}

}  // namespace gravlet

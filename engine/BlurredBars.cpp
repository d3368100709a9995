#include "engine/BlurredBars.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/BmpFile.h"
#include "ports/AtomicFile.h"
#include "ports/PathText.h"

namespace murello {

namespace {

// Far beyond any screen; a bogus area is refused, not allocated.
constexpr std::int64_t kMaxAreaPixels = std::int64_t{1} << 28;
// Box blurs of the small copy, three times over (close to a Gaussian), this far each way.
constexpr int kBlurRadius = 2;
constexpr int kBlurPasses = 3;
// The backdrop keeps this many 256ths of its brightness.
constexpr std::uint32_t kDarken = 150;

// A small picture, three bytes a pixel (B, G, R), top row first.
struct Small {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    std::uint8_t* At(int x, int y) { return bgr.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

// The middle part of the picture with the area's shape, averaged down to small's size.
bool ShrinkCovering(bmp::BmpRows& picture, Size area, Small& small) {
    const std::int64_t pw = picture.Width();
    const std::int64_t ph = picture.Height();
    std::int64_t cw = pw;
    std::int64_t ch = ph;
    if (pw * area.height > ph * area.width) {
        cw = std::clamp<std::int64_t>((2 * ph * area.width + area.height) / (2 * area.height), 1, pw);
    } else {
        ch = std::clamp<std::int64_t>((2 * pw * area.height + area.width) / (2 * area.width), 1, ph);
    }
    const std::int64_t left = (pw - cw) / 2;
    const std::int64_t top = (ph - ch) / 2;
    small.width = std::max(1, (area.width + kBlurredBarsShrink - 1) / kBlurredBarsShrink);
    small.height = std::max(1, (area.height + kBlurredBarsShrink - 1) / kBlurredBarsShrink);
    const auto cells = static_cast<std::size_t>(small.width) * static_cast<std::size_t>(small.height);
    small.bgr.assign(cells * 3, 0);
    // A part smaller than the small copy (a tiny picture): each cell takes its nearest pixel.
    const bool nearest = cw < small.width || ch < small.height;
    std::vector<std::uint32_t> sums(nearest ? 0 : cells * 3);
    std::vector<std::uint32_t> counts(nearest ? 0 : cells);
    std::vector<char> part(nearest ? static_cast<std::size_t>(cw * ch) * 3 : 0);
    std::vector<char> row(static_cast<std::size_t>(cw) * 3);
    // In the file's order, so that the reads run forward.
    // About four samples a cell each way are plenty for what is blurred anyway.
    const std::int64_t stepX = nearest ? 1 : std::max<std::int64_t>(1, cw / (4 * small.width));
    const std::int64_t stepY = nearest ? 1 : std::max<std::int64_t>(1, ch / (4 * small.height));
    for (std::int64_t i = 0; i < ch; ++i) {
        const std::int64_t y = picture.FileRow(0) == 0 ? i : ch - 1 - i;
        if (y % stepY != 0) {
            continue;
        }
        char* into = nearest ? part.data() + static_cast<std::size_t>(y * cw) * 3 : row.data();
        if (!picture.Read(picture.FileRow(static_cast<std::int32_t>(top + y)),
                          static_cast<std::int32_t>(left), static_cast<std::int32_t>(cw), into)) {
            return false;
        }
        if (nearest) {
            continue;
        }
        const std::size_t base = static_cast<std::size_t>(y * small.height / ch) * small.width;
        for (std::int64_t x = 0; x < cw; x += stepX) {
            const std::size_t cell = base + static_cast<std::size_t>(x * small.width / cw);
            const auto* p = reinterpret_cast<const std::uint8_t*>(row.data()) + x * 3;
            for (int c = 0; c < 3; ++c) {
                sums[cell * 3 + c] += p[c];
            }
            ++counts[cell];
        }
    }
    for (int sy = 0; sy < small.height; ++sy) {
        for (int sx = 0; sx < small.width; ++sx) {
            const std::size_t cell = static_cast<std::size_t>(sy) * small.width + sx;
            for (int c = 0; c < 3; ++c) {
                if (nearest) {
                    const std::int64_t px = std::int64_t{sx} * cw / small.width;
                    const std::int64_t py = std::int64_t{sy} * ch / small.height;
                    small.bgr[cell * 3 + c] =
                        static_cast<std::uint8_t>(part[static_cast<std::size_t>(py * cw + px) * 3 + c]);
                } else {
                    const std::uint32_t n = std::max<std::uint32_t>(counts[cell], 1);
                    small.bgr[cell * 3 + c] = static_cast<std::uint8_t>((sums[cell * 3 + c] + n / 2) / n);
                }
            }
        }
    }
    return true;
}

// One box blur along rows (dx 1) or columns, the edges repeated.
void BoxBlur(Small& s, bool alongRows) {
    const int length = alongRows ? s.width : s.height;
    const int lines = alongRows ? s.height : s.width;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(length) * 3);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) { return alongRows ? s.At(i, l) : s.At(l, i); };
        for (int i = 0; i < length; ++i) {
            std::copy_n(at(i), 3, line.data() + static_cast<std::size_t>(i) * 3);
        }
        for (int i = 0; i < length; ++i) {
            unsigned sum[3] = {0, 0, 0};
            for (int k = -kBlurRadius; k <= kBlurRadius; ++k) {
                const std::size_t j = static_cast<std::size_t>(std::clamp(i + k, 0, length - 1)) * 3;
                sum[0] += line[j];
                sum[1] += line[j + 1];
                sum[2] += line[j + 2];
            }
            constexpr unsigned n = 2 * kBlurRadius + 1;
            std::uint8_t* p = at(i);
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            }
        }
    }
}

// The small copy darkened and scaled up to the canvas (bilinear, sample centres aligned), except where
// covered (the picture goes there).
void ScaleUp(Small& s, bmp::BmpCanvas& out, const Rect& covered) {
    for (std::uint8_t& v : s.bgr) {
        v = static_cast<std::uint8_t>((v * kDarken + 128) / 256);
    }
    const int w = out.Width();
    const int h = out.Height();
    struct Tap {
        int a, b;
        unsigned wb;  // weight of b in 256ths
    };
    const auto taps = [](int to, int from) {
        std::vector<Tap> t(static_cast<std::size_t>(to));
        for (int i = 0; i < to; ++i) {
            // The centre of output pixel i in the small copy's pixels, less a half: 256ths.
            const std::int64_t pos =
                std::max<std::int64_t>(0, ((2 * i + 1) * std::int64_t{from} * 256) / (2 * to) - 128);
            const int a = std::min(static_cast<int>(pos >> 8), from - 1);
            t[static_cast<std::size_t>(i)] = {a, std::min(a + 1, from - 1), static_cast<unsigned>(pos & 255)};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(w, s.width);
    const std::vector<Tap> ys = taps(h, s.height);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(s.width) * 3);
    const auto fill = [&](int y, int from, int to) {
        auto* p = reinterpret_cast<std::uint8_t*>(out.At(from, y));
        for (int x = from; x < to; ++x, p += 3) {
            const Tap& tx = xs[static_cast<std::size_t>(x)];
            const std::uint32_t* a = row.data() + static_cast<std::size_t>(tx.a) * 3;
            const std::uint32_t* b = row.data() + static_cast<std::size_t>(tx.b) * 3;
            for (int c = 0; c < 3; ++c) {
                p[c] = static_cast<std::uint8_t>((a[c] * (256 - tx.wb) + b[c] * tx.wb + (1u << 15)) >> 16);
            }
        }
    };
    for (int y = 0; y < h; ++y) {
        const Tap& ty = ys[static_cast<std::size_t>(y)];
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* a = s.At(x, ty.a);
            const std::uint8_t* b = s.At(x, ty.b);
            for (int c = 0; c < 3; ++c) {
                row[static_cast<std::size_t>(x) * 3 + c] = a[c] * (256 - ty.wb) + b[c] * ty.wb;
            }
        }
        if (y >= covered.top && y < covered.bottom) {
            fill(y, 0, std::clamp(covered.left, 0, w));
            fill(y, std::clamp(covered.right, 0, w), w);
        } else {
            fill(y, 0, w);
        }
    }
}

// The picture centred on the canvas (clipped to it), as a desktop centres it.
bool PasteCentred(bmp::BmpRows& picture, bmp::BmpCanvas& out) {
    const int pw = std::min(picture.Width(), out.Width());
    const int ph = std::min(picture.Height(), out.Height());
    const int fromX = (picture.Width() - pw) / 2;
    const int fromY = (picture.Height() - ph) / 2;
    const int left = (out.Width() - pw) / 2;
    const int top = (out.Height() - ph) / 2;
    for (int i = 0; i < ph; ++i) {
        const int y = picture.FileRow(0) == 0 ? i : ph - 1 - i;
        if (!picture.Read(picture.FileRow(fromY + y), fromX, pw, out.At(left, top + y))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool WriteBlurredBars(const std::string& fitted, Size area, const std::string& output, std::string& error) {
    if (area.width <= 0 || area.height <= 0 || std::int64_t{area.width} * area.height > kMaxAreaPixels) {
        error = "no screen size";
        return false;
    }
    std::optional<bmp::BmpCanvas> out;
    {
        // Closed before the result replaces it (Windows renames over no open file).
        bmp::BmpRows picture;
        if (!picture.Open(fitted, error)) {
            return false;
        }
        if (picture.Width() >= area.width && picture.Height() >= area.height) {
            return true;  // no bars to fill
        }
        out.emplace(area.width, area.height);
        Small small;
        if (!ShrinkCovering(picture, area, small)) {
            error = "cannot read " + fitted;
            return false;
        }
        for (int pass = 0; pass < kBlurPasses; ++pass) {
            BoxBlur(small, true);
            BoxBlur(small, false);
        }
        const int pw = std::min(picture.Width(), area.width);
        const int ph = std::min(picture.Height(), area.height);
        const int left = (area.width - pw) / 2;
        const int top = (area.height - ph) / 2;
        ScaleUp(small, *out, Rect{left, top, left + pw, top + ph});
        if (!PasteCentred(picture, *out)) {
            error = "cannot read " + fitted;
            return false;
        }
    }
    if (!WriteFileAtomically(PathFromUtf8(output), out->File())) {
        error = "cannot write " + output;
        return false;
    }
    return true;
}

}  // namespace murello

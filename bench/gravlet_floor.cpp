// The floor for a fitted JPEG: libjpeg-turbo decode at the smallest DCT scale covering the target, then
// a plain 24-bit bitmap write of the decoded pixels.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) {
        return 1;
    }
    std::vector<unsigned char> jpeg;
    unsigned char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        jpeg.insert(jpeg.end(), buf, buf + n);
    }
    std::fclose(f);
    const int tw = std::atoi(argv[3]);
    const int th = std::atoi(argv[4]);
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, ss = 0, cs = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hgt, &ss, &cs);
    int n = 0;
    tjscalingfactor* factors = tjGetScalingFactors(&n);
    // Full size is the fallback when no reduced scale covers the target.
    tjscalingfactor best{1, 1};
    for (int i = 0; i < n; ++i) {
        const tjscalingfactor s = factors[i];
        // Takes the smallest scale that does not enlarge and still covers both sides. The
        // fractions are compared by cross-multiplying, which avoids rounding. For 4000x3000 and a
        // target of 1000x700, 1/4 gives 1000x750 and wins; the next smaller, 1/8, gives 500x375
        // and is too small.
        if (s.num <= s.denom && TJSCALED(w, s) >= tw && TJSCALED(hgt, s) >= th &&
            s.num * best.denom < best.num * s.denom) {
            best = s;
        }
    }
    const int sw = TJSCALED(w, best);
    const int sh = TJSCALED(hgt, best);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(sw) * sh * 3);
    // Pitch 0 means rows packed without padding, which the copy loop below relies on; BGR is the
    // byte order of a 24-bit bitmap.
    if (tjDecompress2(h, jpeg.data(), jpeg.size(), pixels.data(), sw, 0, sh, TJPF_BGR, 0) != 0) {
        return 1;
    }
    tjDestroy(h);
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is
    // 16.
    const int stride = (sw * 3 + 3) & ~3;
    std::FILE* out = std::fopen(argv[2], "wb");
    unsigned char header[54] = {'B', 'M'};
    auto put = [&](int at, unsigned v) {
        // Writes the low byte first, as the bitmap format wants, whatever the machine's own byte
        // order.
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    put(2, 54 + stride * sh);
    put(10, 54);
    put(14, 40);
    put(18, sw);
    put(22, sh);
    // Planes and bits per pixel are two-byte fields; their high bytes are already zero.
    header[26] = 1;
    header[28] = 24;
    put(34, stride * sh);
    std::fwrite(header, 1, 54, out);
    std::vector<unsigned char> row(stride, 0);
    // A positive height in the header means the bottom row comes first. The padding at the end of
    // row stays zero, as only sw * 3 bytes are overwritten.
    for (int y = sh - 1; y >= 0; --y) {
        std::copy_n(&pixels[static_cast<std::size_t>(y) * sw * 3], sw * 3, row.begin());
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
    return 0;
}

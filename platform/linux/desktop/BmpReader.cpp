/*
 * Converts between 24-bit uncompressed BMP data and RGB images whose rows run from the top with no
 * padding. ParseBmp checks the headers and describes the pixels where they lie, without copying;
 * DecodeBmp builds on it to make an image of its own, and ReadBmpFile adds the file access.
 * EncodeBmp goes the other way. The readers report failure by returning false with a reason in
 * error, and leave their output as it was.
 */
#include "platform/linux/desktop/BmpReader.h"

#include <fstream>
#include <limits>

#include "ports/BmpHeader.h"
#include "ports/ByteOrder.h"

namespace murello::linuxdesktop {

namespace {

// Does no bounds check: the caller must know that four bytes exist at this offset. ParseBmp makes
// sure of 54 bytes before its first read.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    return ReadLe32(&b[at]);
}
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    return ReadLe16(&b[at]);
}

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

}  // namespace

// The rows point into file, so its bytes must outlive them.
bool ParseBmp(std::span<const std::uint8_t> file, PixelRows& rows, std::string& error) {
    constexpr std::size_t kFileHeader = 14;
    constexpr std::size_t kInfoHeader = 40;
    if (file.size() < kFileHeader + kInfoHeader) {
        return Fail(error, "too short for a bitmap");
    }
    if (file[0] != 'B' || file[1] != 'M') {
        return Fail(error, "not a bitmap (no BM signature)");
    }
    const std::uint32_t pixelOffset = U32(file, 10);
    const std::uint32_t infoSize = U32(file, 14);
    // The subtraction cannot wrap, because the size was checked above to be at least 54.
    if (infoSize < kInfoHeader || infoSize > file.size() - kFileHeader) {
        return Fail(error, "unsupported bitmap header");
    }
    const auto width = static_cast<std::int32_t>(U32(file, 18));
    const auto rawHeight = static_cast<std::int32_t>(U32(file, 22));
    if (U16(file, 26) != 1) {
        return Fail(error, "bitmap with more than one plane");
    }
    if (U16(file, 28) != 24) {
        return Fail(error, "not a 24-bit bitmap");
    }
    if (U32(file, 30) != 0) {
        return Fail(error, "compressed bitmap (only BI_RGB is read)");
    }
    // The smallest 32-bit value is refused because negating it below would overflow.
    if (width <= 0 || rawHeight == 0 || rawHeight == std::numeric_limits<std::int32_t>::min()) {
        return Fail(error, "bitmap with no pixels");
    }
    // The sign of the height gives the row order: positive means the bottom row is stored first,
    // negative the top row.
    const bool bottomUp = rawHeight > 0;
    const std::int32_t height = bottomUp ? rawHeight : -rawHeight;
    // Multiplied in 64 bits, where two positive 32-bit values cannot overflow.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxBmpPixels) {
        return Fail(error, "bitmap too large");
    }
    // Rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a
    // stride of 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(height);
    // The offset is checked before it is subtracted from the size, so that the last comparison
    // cannot wrap. Padding of the last row counts as needed too.
    if (pixelOffset < kFileHeader + infoSize || pixelOffset > file.size() ||
        needed > file.size() - pixelOffset) {
        return Fail(error, "bitmap truncated");
    }
    const std::uint8_t* first = file.data() + pixelOffset;
    rows.width = width;
    rows.height = height;
    rows.bgr = true;
    // A negative step lets both orders be walked from the top. For 2 by 3 pixels stored bottom-up
    // the stride is 8, so top lies 16 bytes after the first pixel byte and each step goes back 8.
    rows.step = bottomUp ? -static_cast<std::ptrdiff_t>(stride) : static_cast<std::ptrdiff_t>(stride);
    rows.top = bottomUp ? first + stride * static_cast<std::uint64_t>(height - 1) : first;
    return true;
}

bool DecodeBmp(std::span<const std::uint8_t> file, RgbImage& out, std::string& error) {
    PixelRows rows;
    if (!ParseBmp(file, rows, error)) {
        return false;
    }
    out.width = rows.width;
    out.height = rows.height;
    out.rgb.resize(static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(rows.height) * 3);
    for (std::int32_t y = 0; y < rows.height; ++y) {
        // Fetched anew for each row, which skips the padding and follows the stored order.
        const std::uint8_t* src = rows.Row(y);
        std::uint8_t* dst =
            out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rows.width) * 3;
        for (std::int32_t x = 0; x < rows.width; ++x) {
            dst[0] = src[2];  // stored blue, green, red
            dst[1] = src[1];
            dst[2] = src[0];
            src += 3;
            dst += 3;
        }
    }
    return true;
}

// A view in the same form as ParseBmp gives, but in RGB order and without padding. The image must
// outlive it and keep its buffer.
PixelRows RowsOf(const RgbImage& image) {
    return {image.width, image.height, image.rgb.data(), static_cast<std::ptrdiff_t>(image.width) * 3, false};
}

bool ReadBmpFile(const std::string& path, RgbImage& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    // A failed seek or tell gives -1, which the check below refuses before anything is allocated.
    const std::streamoff size = in.tellg();
    // Budget plus headers: a bigger file cannot be one of ours.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxBmpPixels * 4 + 4096) {
        error = "bitmap file too large or unreadable: " + path;
        return false;
    }
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // An empty file skips the read and is then refused by ParseBmp as too short.
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + path;
        return false;
    }
    if (!DecodeBmp(bytes, out, error)) {
        error += ": " + path;
        return false;
    }
    return true;
}

// The image must hold width * height * 3 bytes; nothing here checks it.
std::string EncodeBmp(const RgbImage& image) {
    const auto w = static_cast<std::uint32_t>(image.width);
    const auto h = static_cast<std::uint32_t>(image.height);
    const std::uint32_t stride = Bmp24Stride(image.width);
    const auto header = Bmp24Header(image.width, image.height);
    std::string f(header.begin(), header.end());
    f.reserve(header.size() + std::size_t{stride} * h);
    // Writes the bottom row first. Testing before the decrement lets the unsigned counter run from
    // h - 1 down to 0, and not at all for a height of 0.
    for (std::uint32_t y = h; y-- > 0;) {
        const std::uint8_t* row = image.rgb.data() + static_cast<std::size_t>(y) * w * 3;
        for (std::uint32_t x = 0; x < w; ++x, row += 3) {
            f.push_back(static_cast<char>(row[2]));
            f.push_back(static_cast<char>(row[1]));
            f.push_back(static_cast<char>(row[0]));
        }
        // Fills the row up to the stride with zeros: a width of 2 with a stride of 8 takes two.
        f.append(stride - w * 3, '\0');
    }
    return f;
}

}  // namespace murello::linuxdesktop

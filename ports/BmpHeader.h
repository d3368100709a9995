#pragma once
// The header of the 24-bit bitmap files the program writes: BITMAPFILEHEADER and BITMAPINFOHEADER, no
// palette, rows padded to four bytes, bottom-up (a negative height: top-down), 72 dpi.
#include <array>
#include <cstddef>
#include <cstdint>

#include "ports/ByteOrder.h"

namespace murello {

inline constexpr std::size_t kBmp24HeaderSize = 54;

inline std::uint32_t Bmp24Stride(std::int32_t width) {
    return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
}

inline std::array<std::uint8_t, kBmp24HeaderSize> Bmp24Header(std::int32_t width, std::int32_t height) {
    std::array<std::uint8_t, kBmp24HeaderSize> header{};
    std::uint8_t* const h = header.data();
    const std::uint32_t rows =
        height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    const std::uint32_t dataSize = Bmp24Stride(width) * rows;
    header[0] = 'B';
    header[1] = 'M';
    WriteLe32(h + 2, static_cast<std::uint32_t>(kBmp24HeaderSize) + dataSize);  // bfSize
    WriteLe32(h + 10, static_cast<std::uint32_t>(kBmp24HeaderSize));            // bfOffBits
    WriteLe32(h + 14, 40);                                                      // biSize
    WriteLe32(h + 18, static_cast<std::uint32_t>(width));
    WriteLe32(h + 22, static_cast<std::uint32_t>(height));
    WriteLe16(h + 26, 1);   // biPlanes
    WriteLe16(h + 28, 24);  // biBitCount; biCompression 0: BI_RGB
    WriteLe32(h + 34, dataSize);
    WriteLe32(h + 38, 2835);  // 72 dpi
    WriteLe32(h + 42, 2835);
    return header;
}

}  // namespace murello

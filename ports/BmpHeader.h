#pragma once
// The header of the 24-bit bitmap files the program writes: BITMAPFILEHEADER and BITMAPINFOHEADER, no
// palette, rows padded to four bytes, bottom-up (a negative height: top-down), 72 dpi.
#include <array>
#include <cstddef>
#include <cstdint>

namespace murello {

inline constexpr std::size_t kBmp24HeaderSize = 54;

inline std::uint32_t Bmp24Stride(std::int32_t width) {
    return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
}

inline std::array<std::uint8_t, kBmp24HeaderSize> Bmp24Header(std::int32_t width, std::int32_t height) {
    std::array<std::uint8_t, kBmp24HeaderSize> header{};
    const auto put = [&header](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    const std::uint32_t rows =
        height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
    const std::uint32_t dataSize = Bmp24Stride(width) * rows;
    header[0] = 'B';
    header[1] = 'M';
    put(2, static_cast<std::uint32_t>(kBmp24HeaderSize) + dataSize, 4);  // bfSize
    put(10, static_cast<std::uint32_t>(kBmp24HeaderSize), 4);            // bfOffBits
    put(14, 40, 4);                                                      // biSize
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);   // biPlanes
    put(28, 24, 2);  // biBitCount; biCompression 0: BI_RGB
    put(34, dataSize, 4);
    put(38, 2835, 4);  // 72 dpi
    put(42, 2835, 4);
    return header;
}

}  // namespace murello

#pragma once
// The decoders over the image libraries, the same on both platforms, picked by OpenPlatformDecoder
// (Codecs.cpp).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "gravlet/Decoder.h"

namespace gravlet {

// Streamed from the file; null for the variants they leave to the fallback (and for files they cannot
// read).
std::unique_ptr<Decoder> OpenJpegDecoder(const std::filesystem::path& file);
std::unique_ptr<Decoder> OpenGifDecoder(const std::filesystem::path& file);
// cut: the file ends inside its own tag data, so no decoder may read it.
std::unique_ptr<Decoder> OpenTiffDecoder(const std::filesystem::path& file, bool& cut);
// PNG, streamed when not interlaced.
std::unique_ptr<Decoder> OpenPngDecoder(const std::filesystem::path& file);
// A still WebP picture, from the whole file (read into bytes unless it is there already).
std::unique_ptr<Decoder> OpenWebpDecoder(const std::filesystem::path& file, std::vector<std::uint8_t>& bytes);
// width pixels of B, G, R, A into B, G, R, each colour weighted by its alpha (transparency onto black).
void FlattenOverBlack(const std::uint8_t* bgra, std::size_t width, std::uint8_t* bgr);
// For what the readers above leave, from the whole file: GraphicsMagick on Linux (magick/), the Windows
// Imaging Component for the BMP variants on Windows (wic/).
std::unique_ptr<Decoder> OpenFallbackDecoder(const std::filesystem::path& file,
                                             std::vector<std::uint8_t> bytes, const char* format);

}  // namespace gravlet

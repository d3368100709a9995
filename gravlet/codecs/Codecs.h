#pragma once
// The one seam between the portable readers and the codecs: libraries/ (libjpeg-turbo, libtiff, libpng,
// giflib, libwebp; the same on both platforms), with a fallback for what they leave: magick/
// (GraphicsMagick, Linux) or wic/ (the Windows Imaging Component, for BMP variants only).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "gravlet/Decoder.h"

namespace gravlet {

// A decoder for what the portable readers leave: JPEG, GIF, TIFF, PNG, the BMP variants other than
// uncompressed 16/32 bits, and the PCX and Targa variants those readers decline. format is what
// DetectFormat named; bytes holds the whole file when the caller read it already (else it is empty, and
// the back end reads what it needs). Null when the file is not a picture the back end can read.
std::unique_ptr<Decoder> OpenPlatformDecoder(const std::filesystem::path& file, const char* format,
                                             std::vector<std::uint8_t>& bytes);

}  // namespace gravlet

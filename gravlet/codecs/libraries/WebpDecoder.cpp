// WebP through libwebp: still pictures, lossy or lossless, with or without alpha (laid over black as for
// the other formats). The decoder scales while it decodes when the caller needs less than the stored
// size, so a big picture fitted to a screen costs about the screen's size. Animated files are refused.
#include <webp/decode.h>

#include <algorithm>
#include <cmath>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

struct WebpOutput {
    WebPDecBuffer* buffer;
    ~WebpOutput() { WebPFreeDecBuffer(buffer); }
};

class WebpDecoder : public Decoder {
  public:
    WebpDecoder(std::vector<std::uint8_t> bytes, int width, int height)
        : bytes_(std::move(bytes)), width_(width), height_(height) {}

    int StoredWidth() const override { return width_; }
    int StoredHeight() const override { return height_; }
    int Orientation() const override { return 1; }

    bool Decode(int minWidth, int minHeight, RowSink& sink) override {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) {
            return false;
        }
        // The smallest size at the stored proportions that is still at least minWidth x minHeight.
        if (minWidth > 0 && minHeight > 0 && (minWidth < width_ || minHeight < height_)) {
            const double scale =
                std::max(static_cast<double>(minWidth) / width_, static_cast<double>(minHeight) / height_);
            if (scale < 1.0) {
                config.options.use_scaling = 1;
                config.options.scaled_width =
                    std::clamp(static_cast<int>(std::ceil(width_ * scale)), 1, width_);
                config.options.scaled_height =
                    std::clamp(static_cast<int>(std::ceil(height_ * scale)), 1, height_);
            }
        }
        config.output.colorspace = MODE_BGRA;
        const WebpOutput output{&config.output};
        if (WebPDecode(bytes_.data(), bytes_.size(), &config) != VP8_STATUS_OK) {
            return false;
        }
        const int width = config.output.width;
        const int height = config.output.height;
        if (width <= 0 || height <= 0 || !sink.Begin(width, height, false)) {
            return false;
        }
        const WebPRGBABuffer& rgba = config.output.u.RGBA;
        row_.resize(static_cast<std::size_t>(width) * 3);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s =
                rgba.rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.stride);
            FlattenOverBlack(s, static_cast<std::size_t>(width), row_.data());
            sink.Row(row_.data());
        }
        return true;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    int width_;
    int height_;
    std::vector<std::uint8_t> row_;
};

}  // namespace

std::unique_ptr<Decoder> OpenWebpDecoder(const std::filesystem::path& file,
                                         std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() && !ReadFile(file, bytes)) {
        return nullptr;
    }
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.has_animation ||
        features.width <= 0 || features.height <= 0 ||
        static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height) >
            kMaxHeaderPixels) {
        return nullptr;
    }
    return std::make_unique<WebpDecoder>(std::move(bytes), features.width, features.height);
}

}  // namespace gravlet

// GIF through giflib, streamed: the first frame only, its lines decoded one at a time and mapped through
// its colour table straight into the sink. The picture is the frame's own rectangle, not the logical
// screen around it (as the general decoder has it too); the transparent index of the frame's graphic
// control block is flattened onto black. Interlaced frames keep only the even rows of the first three
// passes, each in its own buffer that grows with the data decoded, and hand them over with the odd rows
// of the last pass, so that a short file never costs more memory than its data holds.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

// giflib reads through our file (OpenRead: UTF-16 names on Windows), which it does not close itself.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        FilePtr file(static_cast<std::FILE*>(gif->UserData));
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int n) {
    return static_cast<int>(
        std::fread(out, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

struct GifFrame {
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int colours = 0;                          // entries of the colour table in use
    std::array<std::uint8_t, 256 * 3> bgr{};  // the table as B, G, R; the transparent entry black
};

// Opens the file and reads up to the first frame's image descriptor, with the graphic control block
// that comes before it. Null when the file has no frame or no colour table for it, or on any error.
GifPtr OpenFirstFrame(const std::filesystem::path& file, GifFrame& frame) {
    FilePtr f = OpenRead(file);
    if (!f) {
        return nullptr;
    }
    int error = 0;
    GifPtr gif(DGifOpen(f.get(), ReadGifBytes, &error));
    if (!gif) {
        return nullptr;
    }
    (void)f.release();  // the closer's now
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            return nullptr;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            break;
        }
        if (type != EXTENSION_RECORD_TYPE) {
            return nullptr;  // the trailer (no frame at all) or a bad record
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
            return nullptr;
        }
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
            GraphicsControlBlock gcb;
            if (block[0] >= 4 && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                transparent = gcb.TransparentColor;
            }
        }
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                return nullptr;
            }
        }
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        return nullptr;
    }
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (desc.Width <= 0 || desc.Height <= 0 || map == nullptr || map->Colors == nullptr ||
        map->ColorCount <= 0 || map->ColorCount > 256) {
        return nullptr;
    }
    frame.width = desc.Width;
    frame.height = desc.Height;
    frame.interlaced = desc.Interlace;
    frame.colours = map->ColorCount;
    frame.bgr.fill(0);
    for (int i = 0; i < map->ColorCount; ++i) {
        if (i == transparent) {
            continue;  // onto black
        }
        const GifColorType& c = map->Colors[i];
        frame.bgr[static_cast<std::size_t>(i) * 3] = c.Blue;
        frame.bgr[static_cast<std::size_t>(i) * 3 + 1] = c.Green;
        frame.bgr[static_cast<std::size_t>(i) * 3 + 2] = c.Red;
    }
    return gif;
}

class GifDecoder : public Decoder {
  public:
    GifDecoder(std::filesystem::path file, const GifFrame& frame) : file_(std::move(file)), frame_(frame) {}

    int StoredWidth() const override { return frame_.width; }
    int StoredHeight() const override { return frame_.height; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override {
        // Opened again, so that each decode starts at the first frame; the file must still agree.
        GifFrame frame;
        GifPtr gif = OpenFirstFrame(file_, frame);
        if (!gif || frame.width != frame_.width || frame.height != frame_.height ||
            frame.interlaced != frame_.interlaced) {
            return false;
        }
        frame_ = frame;
        if (!sink.Begin(frame_.width, frame_.height, false)) {
            return false;
        }
        const std::size_t width = static_cast<std::size_t>(frame_.width);
        indices_.resize(width);
        row_.resize(width * 3);
        return frame_.interlaced ? Interlaced(gif.get(), sink) : Progressive(gif.get(), sink);
    }

  private:
    bool Progressive(GifFileType* gif, RowSink& sink) {
        for (int y = 0; y < frame_.height; ++y) {
            if (!ReadLine(gif, indices_.data()) || !Emit(indices_.data(), sink)) {
                return false;
            }
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

    // Passes: rows 0, 8, 16...; 4, 12...; 2, 6, 10...; then the odd rows. Rows of the first three
    // passes wait in their pass's buffer until the last pass reaches them.
    bool Interlaced(GifFileType* gif, RowSink& sink) {
        const std::size_t width = static_cast<std::size_t>(frame_.width);
        const int height = frame_.height;
        std::vector<std::uint8_t> passes[3];
        int next = 0;  // the next row the sink wants
        auto stored = [&](int y) -> const std::uint8_t* {
            const int pass = y % 8 == 0 ? 0 : (y % 8 == 4 ? 1 : 2);
            const int index = pass == 0 ? y / 8 : (pass == 1 ? (y - 4) / 8 : (y - 2) / 4);
            return passes[pass].data() + static_cast<std::size_t>(index) * width;
        };
        const int starts[3] = {0, 4, 2};
        const int steps[3] = {8, 8, 4};
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = starts[pass]; y < height; y += steps[pass]) {
                const std::size_t at = passes[pass].size();
                passes[pass].resize(at + width);
                if (!ReadLine(gif, passes[pass].data() + at)) {
                    return false;
                }
            }
        }
        for (int y = 1; y < height; y += 2) {
            if (!ReadLine(gif, indices_.data()) || !Emit(stored(next), sink) ||
                !Emit(indices_.data(), sink)) {
                return false;
            }
            next = y + 1;
        }
        if (next < height && !Emit(stored(next), sink)) {  // an odd height ends on an even row
            return false;
        }
        return true;
    }

    bool ReadLine(GifFileType* gif, std::uint8_t* out) const {
        return DGifGetLine(gif, out, frame_.width) == GIF_OK;
    }

    // An index past the colour table fails the picture rather than guessing a colour.
    bool Emit(const std::uint8_t* indices, RowSink& sink) {
        const std::size_t width = static_cast<std::size_t>(frame_.width);
        const std::uint8_t highest = *std::max_element(indices, indices + width);
        if (highest >= frame_.colours) {
            return false;
        }
        std::uint8_t* d = row_.data();
        for (std::size_t x = 0; x < width; ++x, d += 3) {
            std::memcpy(d, &frame_.bgr[static_cast<std::size_t>(indices[x]) * 3], 3);
        }
        sink.Row(row_.data());
        return true;
    }

    std::filesystem::path file_;
    GifFrame frame_;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> row_;
};

}  // namespace

std::unique_ptr<Decoder> OpenGifDecoder(const std::filesystem::path& file) {
    GifFrame frame;
    if (!OpenFirstFrame(file, frame) ||
        static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height) >
            kMaxHeaderPixels) {
        return nullptr;
    }
    return std::make_unique<GifDecoder>(file, frame);
}

}  // namespace gravlet

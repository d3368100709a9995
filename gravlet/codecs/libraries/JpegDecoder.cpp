// JPEG through libjpeg-turbo's scanline interface: read from the file in blocks (never the whole file),
// decoded straight at the smallest DCT scale that still covers the size asked for, and handed to the
// sink a few rows at a time, so that only the output and a window of rows are ever held.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "gravlet/codecs/libraries/Libraries.h"

namespace gravlet {
namespace {

// Progressive files keep every coefficient of the picture until the last scan. What a picture may take
// follows from its own header (whose size is within the pixel budget already), so every picture the
// budget allows decodes: its coefficients, plus room for the rows and tables.
constexpr std::uint64_t kWorkingMemory = 64ull << 20;

std::uint64_t CoefficientBytes(const jpeg_decompress_struct& c) {
    std::uint64_t bytes = 0;
    for (int i = 0; i < c.num_components; ++i) {
        const jpeg_component_info& comp = c.comp_info[i];
        const auto h = static_cast<std::uint64_t>(std::max(comp.h_samp_factor, 1));
        const auto v = static_cast<std::uint64_t>(std::max(comp.v_samp_factor, 1));
        const std::uint64_t across = (comp.width_in_blocks + h - 1) / h * h;
        const std::uint64_t down = (comp.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool pastHeader;  // the first scan has begun
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// A warning from the first scan on means corrupt or missing data (a truncated file among them): a grey
// half-picture is not a wallpaper, so it fails the decode like an error. Before it (stray bytes between
// the header's markers, which cameras and editors write) nothing of the picture is lost, so it is
// harmless. Trace messages (level > 0) are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
    auto* error = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && error->pastHeader) {
        std::longjmp(error->jump, 1);
    }
}

void Silent(j_common_ptr) {}

// One decompressor over one open file. Only plain data lives here: libjpeg leaves by longjmp.
struct Session {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    bool created = false;

    Session() {
        std::memset(&cinfo, 0, sizeof cinfo);
        std::memset(&error, 0, sizeof error);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

// The header fields kept from a first read at open time.
struct Header {
    int width = 0;
    int height = 0;
    int orientation = 1;
    bool adobe = false;
    bool cmyk = false;
};

// Set up a session over f and read the header (markers included). Returns false on any libjpeg error.
// Kept apart so that the setjmp frame has no objects with destructors.
bool ReadHeader(Session& s, std::FILE* f, bool saveExif) {
    s.cinfo.err = jpeg_std_error(&s.error.pub);
    s.error.pub.error_exit = OnError;
    s.error.pub.emit_message = OnMessage;
    s.error.pub.output_message = Silent;
    if (setjmp(s.error.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    s.cinfo.mem->max_memory_to_use = static_cast<long>(kWorkingMemory);
    jpeg_stdio_src(&s.cinfo, f);
    if (saveExif) {
        jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, 0xFFFF);
    }
    s.error.pastHeader = false;
    const bool ok = jpeg_read_header(&s.cinfo, TRUE) == JPEG_HEADER_OK;
    s.error.pastHeader = true;  // jpeg_read_header stops at the first scan's marker
    if (ok) {                   // the component sizes are known once the frame header is read
        s.cinfo.mem->max_memory_to_use = static_cast<long>(CoefficientBytes(s.cinfo) + kWorkingMemory);
    }
    return ok;
}

// The n of the n/8 scale to decode at: the smallest (at most 1: never enlarge in the IDCT) that still
// gives at least the size asked, since below it detail would be lost that the resampler cannot restore.
// Only 1, 2, 4 and 8 are offered: libjpeg-turbo does those inverse DCTs in SIMD, the others in plain C,
// which makes 5/8 to 7/8 slower than the whole picture (24 MP: 81-124 ms against 65 at 8/8) and 3/8
// slower than 4/8. The resampler then takes the larger rows on its own thread, and is no worse for it.
// No size asked (either at most 0) means the whole picture.
unsigned CoveringScale(int width, int height, int minWidth, int minHeight) {
    if (minWidth <= 0 || minHeight <= 0) {
        return 8;
    }
    for (const unsigned n : {1u, 2u, 4u}) {
        // libjpeg rounds the scaled size up; the window's corners are cut from it rounded down.
        if (static_cast<std::int64_t>(width) * n / 8 >= minWidth &&
            static_cast<std::int64_t>(height) * n / 8 >= minHeight) {
            return n;
        }
    }
    return 8;
}

// Starts the decompressor at the n/8 scale.
bool Start(Session& s, bool cmyk, unsigned scaleNum) {
    if (setjmp(s.error.jump) != 0) {
        return false;
    }
    s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    s.cinfo.scale_denom = 8;
    s.cinfo.scale_num = scaleNum;
    return jpeg_start_decompress(&s.cinfo) == TRUE;
}

// Reads up to `rows` scanlines into the given row pointers; -1 on an error or warning.
int ReadRows(Session& s, JSAMPROW* rows, int count) {
    if (setjmp(s.error.jump) != 0) {
        return -1;
    }
    return static_cast<int>(jpeg_read_scanlines(&s.cinfo, rows, static_cast<JDIMENSION>(count)));
}

// Narrows the rows libjpeg makes to the columns of left..left+width, widened by libjpeg to whole iMCU
// columns: left and width come back as it set them.
bool CropColumns(Session& s, JDIMENSION& left, JDIMENSION& width) {
    if (setjmp(s.error.jump) != 0) {
        return false;
    }
    jpeg_crop_scanline(&s.cinfo, &left, &width);
    return true;
}

// Skips rows without colour conversion or upsampling (and, before the last needed iMCU row, without
// the inverse DCT); false unless all were skipped.
bool SkipRows(Session& s, JDIMENSION count) {
    if (setjmp(s.error.jump) != 0) {
        return false;
    }
    return count == 0 || jpeg_skip_scanlines(&s.cinfo, count) == count;
}

bool FinishDecode(Session& s) {
    if (setjmp(s.error.jump) != 0) {
        return false;
    }
    return jpeg_finish_decompress(&s.cinfo) == TRUE;
}

class JpegDecoder : public Decoder {
  public:
    JpegDecoder(std::filesystem::path file, const Header& header) : file_(std::move(file)), header_(header) {}

    int StoredWidth() const override { return header_.width; }
    int StoredHeight() const override { return header_.height; }
    int Orientation() const override { return header_.orientation; }

    bool Decode(int minWidth, int minHeight, RowSink& sink) override {
        Session s;
        FilePtr f;
        if (!Open(s, f) ||
            !Start(s, header_.cmyk, CoveringScale(header_.width, header_.height, minWidth, minHeight))) {
            return false;
        }
        const int w = static_cast<int>(s.cinfo.output_width);
        const int h = static_cast<int>(s.cinfo.output_height);
        if (!sink.Begin(w, h, false) || !Rows(s, 0, w, 0, h, sink)) {
            return false;
        }
        return FinishDecode(s);
    }

    // The window alone: libjpeg makes only the iMCU columns around it and skips the rows above it; the
    // rows below it are never read. A margin of one iMCU is kept on every side, so that the smoothing
    // of subsampled colour at the edges of what libjpeg makes never reaches the window: its pixels are
    // those of the whole picture's decode.
    bool DecodeWindow(const Window& window, RowSink& sink) override {
        return DecodeWindowScaled(window, window.width, window.height, sink);
    }

    // At n/8 the window is cut from the scaled picture, its corners rounded down to whole pixels there:
    // a shift of less than one pixel of the scaled decode.
    bool DecodeWindowScaled(const Window& full, int minWidth, int minHeight, RowSink& sink) override {
        Session s;
        FilePtr f;
        if (!Open(s, f) || full.left < 0 || full.top < 0 || full.width <= 0 || full.height <= 0 ||
            full.left > header_.width - full.width || full.top > header_.height - full.height) {
            return false;
        }
        const unsigned n = CoveringScale(full.width, full.height, minWidth, minHeight);
        if (!Start(s, header_.cmyk, n)) {
            return false;
        }
        const auto scaled = [n](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * n / 8); };
        const Window window{scaled(full.left), scaled(full.top), scaled(full.width), scaled(full.height)};
        const int outWidth = static_cast<int>(s.cinfo.output_width);
        if (window.width <= 0 || window.height <= 0 || window.left + window.width > outWidth ||
            window.top + window.height > static_cast<int>(s.cinfo.output_height)) {
            return false;
        }
        const int marginX = s.cinfo.max_h_samp_factor * DCTSIZE;
        const int marginY = s.cinfo.max_v_samp_factor * DCTSIZE;
        const int wantLeft = std::max(0, window.left - marginX);
        const int wantRight = std::min(outWidth, window.left + window.width + marginX);
        auto left = static_cast<JDIMENSION>(wantLeft);
        auto width = static_cast<JDIMENSION>(wantRight - wantLeft);
        if (width < static_cast<JDIMENSION>(outWidth) && !CropColumns(s, left, width)) {
            return false;
        }
        const int skip = std::max(0, window.top - marginY);
        if (static_cast<int>(left) > window.left ||
            static_cast<int>(left + width) < window.left + window.width ||
            !SkipRows(s, static_cast<JDIMENSION>(skip)) || !sink.Begin(window.width, window.height, false)) {
            return false;
        }
        // The rows of the margin above the window are made (so that the window's first rows come out
        // as in the whole decode) and dropped.
        return Rows(s, window.left - static_cast<int>(left), window.width, window.top - skip, window.height,
                    sink);
    }

  private:
    bool Open(Session& s, FilePtr& f) const {
        f = OpenRead(file_);
        // The file may have changed since it was opened.
        return f && ReadHeader(s, f.get(), false) && static_cast<int>(s.cinfo.image_width) == header_.width &&
               static_cast<int>(s.cinfo.image_height) == header_.height;
    }

    // Reads dropped + rows scanlines, handing over the last rows, each from column left on, width wide.
    bool Rows(Session& s, int left, int width, int dropped, int rows, RowSink& sink) const {
        const int components = s.cinfo.output_components;
        if (components != (header_.cmyk ? 4 : 3)) {
            return false;
        }
        // As many rows per call as libjpeg produces at once (one iMCU row).
        const int block = std::max(1, static_cast<int>(s.cinfo.rec_outbuf_height));
        const std::size_t stride =
            static_cast<std::size_t>(s.cinfo.output_width) * static_cast<std::size_t>(components);
        std::vector<std::uint8_t> buffer(stride * static_cast<std::size_t>(block));
        std::vector<JSAMPROW> pointers(static_cast<std::size_t>(block));
        for (int i = 0; i < block; ++i) {
            pointers[static_cast<std::size_t>(i)] = buffer.data() + stride * static_cast<std::size_t>(i);
        }
        std::vector<std::uint8_t> bgr(header_.cmyk ? static_cast<std::size_t>(width) * 3 : 0);
        const std::size_t offset = static_cast<std::size_t>(left) * static_cast<std::size_t>(components);
        const int total = dropped + rows;
        int done = 0;
        while (done < total) {
            const int got = ReadRows(s, pointers.data(), std::min(block, total - done));
            if (got <= 0) {
                return false;
            }
            for (int i = 0; i < got; ++i, ++done) {
                if (done < dropped) {
                    continue;
                }
                const std::uint8_t* row = pointers[static_cast<std::size_t>(i)] + offset;
                if (header_.cmyk) {
                    CmykToBgr(row, bgr.data(), width);
                    row = bgr.data();
                }
                sink.Row(row);
            }
        }
        return true;
    }

    // With an Adobe segment the inks are stored inverted (the common writers' convention).
    void CmykToBgr(const std::uint8_t* s, std::uint8_t* d, int w) const {
        const bool inverted = header_.adobe;
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            const unsigned c = inverted ? s[0] : 255u - s[0];
            const unsigned m = inverted ? s[1] : 255u - s[1];
            const unsigned y = inverted ? s[2] : 255u - s[2];
            const unsigned k = inverted ? s[3] : 255u - s[3];
            d[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
            d[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            d[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        }
    }

    std::filesystem::path file_;
    Header header_;
};

}  // namespace

std::unique_ptr<Decoder> OpenJpegDecoder(const std::filesystem::path& file) {
    FilePtr f = OpenRead(file);
    if (!f) {
        return nullptr;
    }
    Session s;
    if (!ReadHeader(s, f.get(), true)) {
        return nullptr;
    }
    Header header;
    header.width = static_cast<int>(s.cinfo.image_width);
    header.height = static_cast<int>(s.cinfo.image_height);
    header.adobe = s.cinfo.saw_Adobe_marker != FALSE;
    header.cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    for (jpeg_saved_marker_ptr m = s.cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            header.orientation = TiffOrientation(m->data + 6, m->data_length - 6);
            break;  // the first EXIF segment counts
        }
    }
    if (header.width <= 0 || header.height <= 0) {
        return nullptr;
    }
    return std::make_unique<JpegDecoder>(file, header);
}

}  // namespace gravlet

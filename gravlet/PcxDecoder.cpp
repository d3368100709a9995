// PCX read here, streamed from the file, run-length encoded: 8-bit pictures, one plane with the 256-colour
// palette at the end of the file, three planes (red, green, blue lines) or four (and alpha, laid over
// black), and 1-bit planes (one to four) indexing the 16-colour palette in the header. Uncompressed files and
// anything else are left to the platform's codecs (Windows has none for PCX).
#include <cstring>

#include "gravlet/Decoder.h"
#include "ports/ByteOrder.h"

namespace gravlet {
namespace {

struct PcxHeader {
    int width = 0;
    int height = 0;
    int bits = 8;  // per plane
    int planes = 0;
    std::uint8_t palette[48] = {};  // the header's, for 1-bit planes
    std::size_t bytesPerLine = 0;
};

class PcxDecoder : public Decoder {
  public:
    PcxDecoder(std::filesystem::path file, const PcxHeader& header, std::uint64_t size)
        : file_(std::move(file)), h_(header), size_(size) {}

    int StoredWidth() const override { return h_.width; }
    int StoredHeight() const override { return h_.height; }
    int Orientation() const override { return 1; }

    bool Decode(int, int, RowSink& sink) override {
        FilePtr f = OpenRead(file_);
        if (!f) {
            return false;
        }
        auto reader = std::make_unique<FileReader>(std::move(f));
        std::uint8_t palette[768] = {};
        std::uint64_t dataEnd = size_;
        if (h_.bits == 8 && h_.planes == 1) {
            std::uint8_t tail[769];
            if (size_ < 128 + sizeof tail || !reader->Seek(-static_cast<long>(sizeof tail), SEEK_END) ||
                !reader->Read(tail, sizeof tail) || tail[0] != 0x0C) {
                return false;
            }
            std::memcpy(palette, tail + 1, sizeof palette);
            dataEnd = size_ - sizeof tail;
        }
        if (!reader->Seek(128, SEEK_SET) || !sink.Begin(h_.width, h_.height, false)) {
            return false;
        }
        const std::size_t lineBytes = h_.bytesPerLine * static_cast<std::size_t>(h_.planes);
        std::vector<std::uint8_t> line(lineBytes);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(h_.width) * 3);
        std::uint64_t consumed = 128;
        // A run may go on into the next line (some writers do that); what is left of it is carried over.
        std::size_t runLeft = 0;
        std::uint8_t runValue = 0;
        for (int y = 0; y < h_.height; ++y) {
            for (std::size_t i = 0; i < lineBytes;) {
                if (runLeft == 0) {
                    const int b = reader->Get();
                    if (b < 0 || ++consumed > dataEnd) {
                        return false;
                    }
                    if ((b & 0xC0) == 0xC0) {
                        const int v = reader->Get();
                        if (v < 0 || ++consumed > dataEnd) {
                            return false;
                        }
                        runLeft = static_cast<std::size_t>(b & 0x3F);
                        runValue = static_cast<std::uint8_t>(v);
                        continue;  // a run of zero writes nothing
                    }
                    line[i++] = static_cast<std::uint8_t>(b);
                    continue;
                }
                const std::size_t n = std::min(runLeft, lineBytes - i);
                std::memset(&line[i], runValue, n);
                i += n;
                runLeft -= n;
            }
            std::uint8_t* d = row.data();
            if (h_.bits == 1) {
                for (int x = 0; x < h_.width; ++x, d += 3) {
                    unsigned index = 0;
                    for (int p = 0; p < h_.planes; ++p) {
                        const std::uint8_t byte = line[h_.bytesPerLine * static_cast<std::size_t>(p) + x / 8];
                        index |= ((byte >> (7 - x % 8)) & 1u) << p;
                    }
                    const std::uint8_t* c = h_.palette + index * 3;
                    d[0] = c[2];
                    d[1] = c[1];
                    d[2] = c[0];
                }
            } else if (h_.planes == 1) {
                for (int x = 0; x < h_.width; ++x, d += 3) {
                    const std::uint8_t* c =
                        palette + static_cast<std::size_t>(line[static_cast<std::size_t>(x)]) * 3;
                    d[0] = c[2];
                    d[1] = c[1];
                    d[2] = c[0];
                }
            } else {
                const std::uint8_t* r = line.data();
                const std::uint8_t* g = r + h_.bytesPerLine;
                const std::uint8_t* b = g + h_.bytesPerLine;
                const std::uint8_t* a = h_.planes == 4 ? b + h_.bytesPerLine : nullptr;
                for (int x = 0; x < h_.width; ++x, d += 3) {
                    const unsigned alpha = a != nullptr ? a[x] : 255u;
                    d[0] = static_cast<std::uint8_t>((b[x] * alpha + 127) / 255);
                    d[1] = static_cast<std::uint8_t>((g[x] * alpha + 127) / 255);
                    d[2] = static_cast<std::uint8_t>((r[x] * alpha + 127) / 255);
                }
            }
            sink.Row(row.data());
            if (sink.Enough()) {
                break;
            }
        }
        return true;
    }

  private:
    std::filesystem::path file_;
    PcxHeader h_;
    std::uint64_t size_;
};

}  // namespace

std::unique_ptr<Decoder> OpenPcxDecoder(const std::filesystem::path& file, std::uint64_t size) {
    FilePtr f = OpenRead(file);
    std::uint8_t b[128];
    if (!f || std::fread(b, 1, sizeof b, f.get()) != sizeof b) {
        return nullptr;
    }
    const unsigned version = b[1];
    const unsigned encoding = b[2];
    const unsigned bits = b[3];
    const unsigned xMin = murello::ReadLe16(b + 4);
    const unsigned yMin = murello::ReadLe16(b + 6);
    const unsigned xMax = murello::ReadLe16(b + 8);
    const unsigned yMax = murello::ReadLe16(b + 10);
    PcxHeader h;
    h.bits = static_cast<int>(bits);
    h.planes = b[65];
    h.bytesPerLine = murello::ReadLe16(b + 66);
    if (b[0] != 0x0A || encoding != 1 || (bits != 8 && bits != 1) || xMax < xMin || yMax < yMin) {
        return nullptr;
    }
    h.width = static_cast<int>(xMax - xMin + 1);
    h.height = static_cast<int>(yMax - yMin + 1);
    if (h.bytesPerLine * 8 < static_cast<std::size_t>(h.width) * bits) {
        return nullptr;
    }
    if (bits == 1) {
        if (h.planes < 1 || h.planes > 4) {
            return nullptr;
        }
        std::memcpy(h.palette, b + 16, sizeof h.palette);
        // A two-colour file whose header palette names one colour twice (writers leave it zero) is
        // black and white.
        if (h.planes == 1 && std::memcmp(h.palette, h.palette + 3, 3) == 0) {
            std::memset(h.palette, 0, 3);
            std::memset(h.palette + 3, 255, 3);
        }
        return std::make_unique<PcxDecoder>(file, h, size);
    }
    // 256 colours: version 5 with the palette marker 769 bytes before the end.
    if (h.planes == 1) {
        std::uint8_t marker = 0;
        if (version != 5 || size < 128 + 769 || std::fseek(f.get(), -769, SEEK_END) != 0 ||
            std::fread(&marker, 1, 1, f.get()) != 1 || marker != 0x0C) {
            return nullptr;
        }
    } else if (h.planes != 3 && h.planes != 4) {
        return nullptr;
    }
    return std::make_unique<PcxDecoder>(file, h, size);
}

}  // namespace gravlet

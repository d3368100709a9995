/*
 * Turns a path into a ready decoder, and holds the buffered file reading and default window
 * decoding that decoders share. OpenDecoder finds the file, reads up to 128 bytes, and lets
 * DetectFormat choose from the content. PCX, Targa and BMP go first to the portable readers;
 * whatever these decline, and the other formats, go to the platform's decoder. A BMP is read whole
 * on the way, and its bytes are passed along if the direct reader leaves them. Whichever decoder
 * results, its stored size must be positive and within the header budget before the caller gets
 * it.
 */
#include "gravlet/Decoder.h"

#include "gravlet/codecs/Codecs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace gravlet {
namespace {

namespace fs = std::filesystem;

// Compares byte by byte. The casts matter because tolower is undefined for a negative char, which
// bytes of non-ASCII names can be.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Callers may hand over an upper-cased path (the Windows convention); on a case-sensitive file system
// the file is then found component by component, ignoring case. An exact match always wins.
fs::path FindIgnoringCase(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return path;
    }
    // For a relative path this starts out empty, which is why the directory scan below falls back
    // to ".".
    fs::path found = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = found / part;
        if (fs::exists(exact, ec)) {
            found = exact;
            continue;
        }
        const std::string wanted = part.string();
        std::string best;
        // The error_code overloads keep an unreadable folder from throwing; the scan just ends
        // with whatever matched so far.
        for (fs::directory_iterator it(found.empty() ? fs::path(".") : found, ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (EqualNoCase(name, wanted) && (best.empty() || name < best)) {
                best = name;  // the same choice on every run when several names differ only by case
            }
        }
        // With no match for a component the path goes back as given, and OpenDecoder then refuses
        // it as not being a regular file.
        if (best.empty()) {
            return path;
        }
        found /= best;
    }
    return found;
}

bool LooksLikeTarga(const std::vector<std::uint8_t>& b) {
    if (b.size() < 18) {
        return false;
    }
    const std::uint8_t colorMapType = b[1];
    const std::uint8_t type = b[2];
    const std::uint8_t depth = b[16];
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colorMapType <= 1 && typeOk && depthOk;
}

}  // namespace

// Targa is tried last because its test is only a plausibility check on a few header bytes, which
// data of another format could also pass.
const char* DetectFormat(const std::vector<std::uint8_t>& b) {
    auto starts = [&b](const char* magic, std::size_t n) {
        return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) {
        return "JPEG";
    }
    if (starts("BM", 2)) {
        return "BMP";
    }
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) {
        return "GIF";
    }
    // Classic TIFF (version 42) and BigTIFF (43, 64-bit offsets).
    // NOLINTNEXTLINE(bugprone-string-literal-with-embedded-nul): four bytes each, their NULs included
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) {
        return "TIFF";
    }
    // The 128 bytes asked for here are also the most that OpenDecoder reads for its first look, so
    // shortening that read would stop PCX from being recognised.
    if (b.size() >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] <= 1) {
        return "PCX";
    }
    if (starts("\x89PNG\r\n\x1a\n", 8)) {
        return "PNG";
    }
    if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
        return "WEBP";
    }
    if (LooksLikeTarga(b)) {
        return "TGA";
    }
    return nullptr;
}

bool Decoder::DecodeWindow(const Window& window, RowSink& sink) {
    CropSink crop(window, sink);
    // Decode may report failure after the crop already has all its rows, for example on damage
    // below the window, so a satisfied crop counts as success too.
    return Decode(0, 0, crop) || crop.Enough();
}

bool Decoder::DecodeWindowScaled(const Window& window, int /*minWidth*/, int /*minHeight*/, RowSink& sink) {
    return DecodeWindow(window, sink);
}

// End of file, a read error and a null file all leave the buffer empty and return false; callers
// cannot tell them apart.
bool FileReader::Fill() {
    at_ = 0;
    size_ = file_ ? std::fread(buffer_, 1, sizeof buffer_, file_.get()) : 0;
    return size_ > 0;
}

// A request may span several blocks, refilling as each runs out. On false, out may already hold
// the bytes read before the end.
bool FileReader::Read(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (at_ == size_ && !Fill()) {
            return false;
        }
        const std::size_t take = std::min(n, size_ - at_);
        std::memcpy(out, buffer_ + at_, take);
        at_ += take;
        out += take;
        n -= take;
    }
    return true;
}

// The buffered block is dropped so that the next read refills from the new position. With SEEK_CUR
// the offset counts from the end of the last block read, not from the last byte handed out.
bool FileReader::Seek(long offset, int whence) {
    at_ = 0;
    size_ = 0;
    return file_ && std::fseek(file_.get(), offset, whence) == 0;
}

bool ReadFile(const fs::path& file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0 || size > kMaxFileBytes) {
        return false;
    }
    FilePtr f = OpenRead(file);
    if (!f) {
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A short read, as when the file shrank after its size was taken, clears the buffer so that no
    // partial content is left to the caller.
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        bytes.clear();
        return false;
    }
    return true;
}

std::unique_ptr<Decoder> OpenDecoder(const char* path) {
    if (path == nullptr || *path == '\0') {
        return nullptr;
    }
    std::error_code ec;
    const fs::path file = FindIgnoringCase(fs::path(reinterpret_cast<const char8_t*>(path)));
    if (!fs::is_regular_file(file, ec)) {
        return nullptr;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0) {
        return nullptr;
    }
    // The first bytes decide the format; the streaming readers then open the file themselves.
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, 128)));
    {
        FilePtr f = OpenRead(file);
        if (!f || std::fread(head.data(), 1, head.size(), f.get()) != head.size()) {
            return nullptr;
        }
    }
    const char* format = DetectFormat(head);
    if (format == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Decoder> decoder;
    std::vector<std::uint8_t> bytes;  // the whole file, once a reader needed it
    if (std::strcmp(format, "PCX") == 0) {
        decoder = OpenPcxDecoder(file, size);
    } else if (std::strcmp(format, "TGA") == 0) {
        decoder = OpenTgaDecoder(file, size);
    } else if (std::strcmp(format, "BMP") == 0) {
        const char* again = ReadFile(file, bytes) ? DetectFormat(bytes) : nullptr;
        if (again == nullptr || std::strcmp(again, format) != 0) {  // changed since its first bytes
            return nullptr;
        }
        decoder = OpenBmpDirectDecoder(bytes);
    }
    // Null from a portable reader is not an error but a hand-over. The bytes are filled only for a
    // BMP; for the other formats the vector is still empty here.
    if (!decoder) {
        decoder = OpenPlatformDecoder(file, format, bytes);
    }
    // Signs are tested before the casts, as a negative size would become a huge unsigned one. The
    // product is 64-bit: 20000 x 20000 is 400 million pixels, over the 300 million allowed, so it
    // is refused.
    if (!decoder || decoder->StoredWidth() <= 0 || decoder->StoredHeight() <= 0 ||
        static_cast<std::uint64_t>(decoder->StoredWidth()) *
                static_cast<std::uint64_t>(decoder->StoredHeight()) >
            kMaxHeaderPixels) {
        return nullptr;
    }
    return decoder;
}

}  // namespace gravlet

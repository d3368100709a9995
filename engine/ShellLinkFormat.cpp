/*
 * Reads and writes shortcut files as bytes in memory, and picks the path a shortcut stands for.
 * ParseShellLink moves one position through header, ID list, LinkInfo and strings; each block's
 * stated size is checked before the position passes it, and a block that does not fit ends the
 * parse with nothing. ShellLinkTarget then chooses among the paths the parse gave. BuildShellLink
 * appends the blocks in that same order and fills in LinkInfo's offsets once each place is known.
 * Text is UTF-8 towards the callers and is turned to or from UTF-16LE at the byte level.
 */
#include "engine/ShellLinkFormat.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "ports/ByteOrder.h"
#include "ports/PathText.h"

namespace murello {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 as stored.
constexpr std::array<std::uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr std::uint32_t kLinkInfoHeaderPlain = 0x1C;
// The plain header plus two more four-byte offsets, at 28 and 32, for the Unicode strings.
constexpr std::uint32_t kLinkInfoHeaderUnicode = 0x24;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;

// Bounds-checked little-endian reads over one span.
class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t size() const { return bytes_.size(); }
    // Subtracts instead of adding, so that a huge count cannot wrap round; the first test keeps
    // the subtraction from going below zero. With 100 bytes, offset 98 and count 4 fail because
    // only 2 are left.
    bool Fits(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    std::optional<std::uint16_t> U16(std::size_t offset) const {
        if (!Fits(offset, 2)) {
            return std::nullopt;
        }
        return ReadLe16(bytes_.data() + offset);
    }
    std::optional<std::uint32_t> U32(std::size_t offset) const {
        if (!Fits(offset, 4)) {
            return std::nullopt;
        }
        return ReadLe32(bytes_.data() + offset);
    }
    // Does no check of its own: the range must already have passed Fits, since subspan past the
    // end is undefined.
    std::span<const std::uint8_t> Sub(std::size_t offset, std::size_t count) const {
        return bytes_.subspan(offset, count);
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

// Writes one to four bytes, the lead byte holding the top bits and each later byte six more:
// U+20AC becomes E2 82 AC. Surrogates are not refused here; the caller replaces them first.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD. Stops at a zero unit.
std::string Utf8FromUtf16(std::span<const std::uint8_t> bytes) {
    std::string out;
    // An odd last byte is dropped.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = ReadLe16(&bytes[2 * i]);
        if (u == 0) {
            break;
        }
        // The next unit is consumed only when it completes the pair: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. Otherwise it gets its own turn in the loop, so one broken
        // surrogate does not swallow the character after it.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char32_t low = ReadLe16(&bytes[2 * i + 2]);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? char32_t{0xFFFD} : u);
    }
    return out;
}

// Code-page text is kept as its bytes, cut at a zero byte.
std::string TextFromBytes(std::span<const std::uint8_t> bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// A zero-terminated string at offset inside [0, limit) of bytes; nothing when its end is not found.
std::optional<std::string> TerminatedText(const Bytes& bytes, std::size_t offset, std::size_t limit,
                                          bool wide) {
    // Keeps limit - offset from wrapping. The caller must make sure that limit itself lies inside
    // bytes, as Sub does not check.
    if (offset >= limit) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> area = bytes.Sub(offset, limit - offset);
    if (!wide) {
        const auto end = std::find(area.begin(), area.end(), std::uint8_t{0});
        if (end == area.end()) {
            return std::nullopt;
        }
        return std::string(area.begin(), end);
    }
    // Steps by whole units from the string's start, so two zero bytes that straddle units do not
    // end it: 41 00 00 01 is U+0041 and U+0100, with no terminator.
    for (std::size_t i = 0; i + 1 < area.size(); i += 2) {
        if (area[i] == 0 && area[i + 1] == 0) {
            return Utf8FromUtf16(area.first(i));
        }
    }
    return std::nullopt;
}

// LinkInfo at start; gives its size, and the local path through localPath.
std::optional<std::uint32_t> ReadLinkInfo(const Bytes& bytes, std::size_t start, std::string& localPath) {
    const auto size = bytes.U32(start);
    const auto headerSize = bytes.U32(start + 4);
    // Once the whole block is known to fit, start + *size can serve as the limit for its strings.
    if (!size || !headerSize || !bytes.Fits(start, *size) || *headerSize > *size) {
        return std::nullopt;
    }
    // A header between the two sizes, such as 0x20, is refused because it would hold only one of
    // the two Unicode offsets. Any size from 0x24 up is read as having both.
    const bool unicodeOffsets = *headerSize >= kLinkInfoHeaderUnicode;
    if (*headerSize != kLinkInfoHeaderPlain && !unicodeOffsets) {
        return std::nullopt;
    }
    const auto flags = bytes.U32(start + 8);
    const auto baseOffset = bytes.U32(start + 16);
    const auto suffixOffset = bytes.U32(start + 24);
    if (!flags || !baseOffset || !suffixOffset) {
        return std::nullopt;
    }
    // Without a local path the block is still valid: its size goes back so that the parser can
    // step over it, and localPath stays as it was.
    if ((*flags & kVolumeIdAndLocalBasePath) == 0) {
        return *size;
    }
    // The code-page strings are always there; the Unicode copies, when given, are what is used.
    const std::size_t limit = start + *size;
    // An offset is tested against the LinkInfo's size before it is added: with a 32-bit size_t a huge
    // one would wrap round to a place inside the file.
    const auto text = [&](std::uint32_t offset, bool wide) -> std::optional<std::string> {
        if (offset >= *size) {
            return std::nullopt;
        }
        return TerminatedText(bytes, start + offset, limit, wide);
    };
    // Both code-page strings must be terminated even when Unicode copies replace them below.
    std::optional<std::string> base = text(*baseOffset, false);
    std::optional<std::string> suffix = text(*suffixOffset, false);
    if (!base || !suffix) {
        return std::nullopt;
    }
    if (unicodeOffsets) {
        const auto wideBase = bytes.U32(start + 28);
        const auto wideSuffix = bytes.U32(start + 32);
        if (!wideBase || !wideSuffix) {
            return std::nullopt;
        }
        // A zero offset means there is no Unicode copy, and the code-page text stays. Base and
        // suffix are decided separately, so one may come from each form.
        if (*wideBase != 0) {
            base = text(*wideBase, true);
        }
        if (*wideSuffix != 0) {
            suffix = text(*wideSuffix, true);
        }
        if (!base || !suffix) {
            return std::nullopt;
        }
    }
    // Joined with no separator added.
    localPath = *base + *suffix;
    return *size;
}

// Overwrites four bytes that must already exist in out; it does not grow the vector.
void PutU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    const auto bytes = Le32Bytes(value);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// UTF-8 to UTF-16 code units; a malformed byte becomes U+FFFD.
std::vector<std::uint16_t> Utf16FromUtf8(const std::string& text) {
    std::vector<std::uint16_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else {
            // Continuation bytes and C0 or C1 need 0 and so stay malformed. F5 and above fall
            // through to 3 here, which is why the next test checks the upper bound again.
            const std::size_t need = (b >= 0xF0 && b < 0xF5) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC2) ? 2 : 0;
            if (need != 0 && b < 0xF5 && i + need <= text.size()) {
                // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or
                // four bytes. E2 82 AC builds up as 0x2, 0x82, 0x20AC.
                char32_t value = b & (0x7F >> need);
                bool good = true;
                for (std::size_t k = 1; k < need; ++k) {
                    const auto next = static_cast<unsigned char>(text[i + k]);
                    good = good && (next & 0xC0) == 0x80;
                    value = (value << 6) | (next & 0x3F);
                }
                // The smallest value that needs this many bytes, so overlong forms are refused: E0
                // 80 80 gives 0, below 0x800. On a refusal length stays 1 and the following bytes
                // are looked at again, so a text ending in E2 82 yields two U+FFFD.
                const char32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                if (good && value >= least && value < 0x110000 && (value < 0xD800 || value >= 0xE000)) {
                    c = value;
                    length = need;
                }
            }
        }
        if (c >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
            out.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(c));
        }
        i += length;
    }
    return out;
}

void AppendWide(std::vector<std::uint8_t>& out, const std::vector<std::uint16_t>& units) {
    for (const std::uint16_t unit : units) {
        AppendLe16(out, unit);
    }
}

}  // namespace

std::optional<ShellLinkData> ParseShellLink(std::span<const std::uint8_t> span) {
    const Bytes bytes(span);
    const auto headerSize = bytes.U32(0);
    // This check covers the unchecked CLSID comparison and the dereferenced read of the flags at
    // 20 below.
    if (!headerSize || *headerSize != kHeaderSize || !bytes.Fits(0, kHeaderSize)) {
        return std::nullopt;
    }
    if (!std::equal(kLinkClsid.begin(), kLinkClsid.end(), span.begin() + 4)) {
        return std::nullopt;
    }
    ShellLinkData link;
    link.linkFlags = *bytes.U32(20);
    std::size_t pos = kHeaderSize;

    if (link.linkFlags & kLinkHasTargetIdList) {
        const auto idListSize = bytes.U16(pos);
        if (!idListSize || !bytes.Fits(pos + 2, *idListSize)) {
            return std::nullopt;
        }
        // The ID list's size does not count its own two bytes, whereas LinkInfo's size includes
        // itself. A list of 20 bytes moves the position from 76 to 98.
        pos += 2 + *idListSize;
    }
    if (link.linkFlags & kLinkHasLinkInfo) {
        std::string localPath;
        const auto size = ReadLinkInfo(bytes, pos, localPath);
        if (!size) {
            return std::nullopt;
        }
        // The block is parsed even when the flag says to ignore it, because the strings after it
        // can only be found through its size.
        if ((link.linkFlags & kLinkForceNoLinkInfo) == 0) {
            link.localPath = std::move(localPath);
        }
        pos += *size;
    }
    const bool wide = (link.linkFlags & kLinkIsUnicode) != 0;
    // This is the order in which the strings are stored, so it must not change. Those with a null
    // target are only stepped over, but a truncated one still fails the parse.
    const std::pair<std::uint32_t, std::string*> strings[] = {
        {kLinkHasName, &link.name},
        {kLinkHasRelativePath, &link.relativePath},
        {kLinkHasWorkingDir, &link.workingDir},
        {kLinkHasArguments, nullptr},
        {kLinkHasIconLocation, nullptr},
    };
    for (const auto& [flag, target] : strings) {
        if ((link.linkFlags & flag) == 0) {
            continue;
        }
        const auto count = bytes.U16(pos);
        // The count is in characters, without a terminator: 10 means 20 bytes when wide, and the
        // position then moves on by 22.
        const std::size_t length = count ? std::size_t{*count} * (wide ? 2 : 1) : 0;
        if (!count || !bytes.Fits(pos + 2, length)) {
            return std::nullopt;
        }
        if (target != nullptr) {
            const auto text = bytes.Sub(pos + 2, length);
            *target = wide ? Utf8FromUtf16(text) : TextFromBytes(text);
        }
        pos += 2 + length;
    }
    return link;
}

// Prefers an absolute local path, then the relative path, then a local path that is not absolute
// on this system. The first that exists wins.
std::string ShellLinkTarget(const ShellLinkData& link, const std::string& shortcutFolder) {
    std::vector<std::filesystem::path> candidates;
    const std::filesystem::path local = PathFromUtf8(link.localPath);
    const bool localHere = !link.localPath.empty() && local.is_absolute();
    if (localHere) {
        candidates.push_back(local);
    }
    if (!link.relativePath.empty()) {
        std::string relative = link.relativePath;
        // Stored relative paths may use backslashes, which are no separators on every platform:
        // ..\Pics\a.bmp becomes ../Pics/a.bmp, taken from the shortcut's folder.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        candidates.push_back(PathFromUtf8(shortcutFolder) / PathFromUtf8(relative));
    }
    if (!link.localPath.empty() && !localHere) {
        // A path of another system (C:\...) names nothing here, but it still names the target.
        candidates.push_back(local);
    }
    for (const auto& candidate : candidates) {
        std::error_code error;
        // With the error code a candidate that cannot be queried counts as absent instead of
        // throwing.
        if (std::filesystem::exists(candidate, error)) {
            return Utf8FromPath(candidate);
        }
    }
    // When none exists the preferred candidate is still returned, so a result that is not empty
    // does not prove that the target is there.
    return candidates.empty() ? std::string() : Utf8FromPath(candidates.front());
}

std::vector<std::uint8_t> BuildShellLink(const std::string& target, const std::string& description) {
    std::vector<std::uint8_t> out;
    // Room for the header up front: GCC 12 (mingw, -O3) otherwise sees the CLSID written past a
    // four-byte buffer (a false -Wstringop-overflow).
    out.reserve(kHeaderSize);
    AppendLe32(out, kHeaderSize);
    out.insert(out.end(), kLinkClsid.begin(), kLinkClsid.end());
    AppendLe32(out, kLinkHasLinkInfo | kLinkHasName | kLinkIsUnicode);
    AppendLe32(out, 0);            // FileAttributes
    out.insert(out.end(), 24, 0);  // creation, access and write times
    AppendLe32(out, 0);            // FileSize
    AppendLe32(out, 0);            // IconIndex
    AppendLe32(out, 1);            // ShowCommand: SW_SHOWNORMAL
    out.insert(out.end(), 12, 0);  // HotKey and the reserved fields
    // LinkInfo with a fixed-disk VolumeID, the local base path in both forms and empty suffixes.
    const std::size_t info = out.size();
    // Zeroed first and patched as the parts are appended; the field at 20 is not patched and stays
    // zero.
    out.resize(info + kLinkInfoHeaderUnicode, 0);
    PutU32(out, info + 4, kLinkInfoHeaderUnicode);
    PutU32(out, info + 8, kVolumeIdAndLocalBasePath);
    PutU32(out, info + 12, static_cast<std::uint32_t>(out.size() - info));
    // Four four-byte fields and the one-byte label make 17 bytes, and the label begins right after
    // the fields, at 16.
    AppendLe32(out, 0x11);  // VolumeIDSize
    AppendLe32(out, 3);     // DRIVE_FIXED
    AppendLe32(out, 0);     // serial number
    AppendLe32(out, 0x10);  // VolumeLabelOffset
    out.push_back(0);       // empty label
    // Offsets count from the start of LinkInfo. For an eight-letter ASCII target the path is at 36
    // + 17 = 53, the suffix at 62, the wide path at 63, the wide suffix at 81, and the whole block
    // is 83 bytes.
    PutU32(out, info + 16, static_cast<std::uint32_t>(out.size() - info));
    // The code-page slot takes the UTF-8 bytes unchanged; ReadLinkInfo uses the wide copy written
    // below instead.
    out.insert(out.end(), target.begin(), target.end());
    out.push_back(0);
    PutU32(out, info + 24, static_cast<std::uint32_t>(out.size() - info));
    out.push_back(0);
    PutU32(out, info + 28, static_cast<std::uint32_t>(out.size() - info));
    AppendWide(out, Utf16FromUtf8(target));
    AppendLe16(out, 0);
    PutU32(out, info + 32, static_cast<std::uint32_t>(out.size() - info));
    AppendLe16(out, 0);
    // The size can only be filled in after the last string, and it includes its own four bytes.
    PutU32(out, info, static_cast<std::uint32_t>(out.size() - info));
    // NAME_STRING.
    std::vector<std::uint16_t> name = Utf16FromUtf8(description);
    // The count field has 16 bits, so a longer description is cut to 65535 units to keep count and
    // text in step.
    name.resize(std::min<std::size_t>(name.size(), 0xFFFF));
    AppendLe16(out, static_cast<std::uint16_t>(name.size()));
    AppendWide(out, name);
    AppendLe32(out, 0);  // TerminalBlock
    return out;
}

}  // namespace murello

#pragma once
// Builds shell-link files for tests straight from the format's documented layout (ShellLinkHeader,
// LinkTargetIDList, LinkInfo, StringData, ExtraData), independently of the engine's own writer.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ports/ByteOrder.h"

namespace murello::testing {

struct LnkParts {
    bool idList = false;                   // a LinkTargetIDList of one dummy item
    std::optional<std::string> localBase;  // LinkInfo with VolumeIDAndLocalBasePath
    std::string commonSuffix;
    bool unicodeLinkInfo = false;  // LinkInfoHeaderSize 0x24 with the Unicode copies
    std::string unicodeBase;       // when set, the Unicode LocalBasePath differs from the ANSI one
    bool forceNoLinkInfo = false;
    bool unicodeStrings = true;  // IsUnicode
    std::optional<std::string> name;
    std::optional<std::string> relativePath;
    std::optional<std::string> workingDir;
    std::optional<std::string> arguments;
};

class LnkWriter {
  public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U16(std::uint32_t v) { AppendLe16(bytes, static_cast<std::uint16_t>(v)); }
    void U32(std::uint32_t v) { AppendLe32(bytes, v); }
    void Put32(std::size_t at, std::uint32_t v) {
        const auto le = Le32Bytes(v);
        std::copy(le.begin(), le.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void Text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    // ASCII-only test strings: UTF-16LE is each byte followed by zero; others given as code units.
    void Wide(const std::u16string& s) {
        for (char16_t c : s) {
            U16(c);
        }
    }
    std::vector<std::uint8_t> bytes;
};

inline std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

inline std::vector<std::uint8_t> BuildLnk(const LnkParts& parts, std::u16string wideBase = {}) {
    LnkWriter w;
    std::uint32_t flags = 0;
    if (parts.idList)
        flags |= 0x1;
    if (parts.localBase)
        flags |= 0x2;
    if (parts.name)
        flags |= 0x4;
    if (parts.relativePath)
        flags |= 0x8;
    if (parts.workingDir)
        flags |= 0x10;
    if (parts.arguments)
        flags |= 0x20;
    if (parts.unicodeStrings)
        flags |= 0x80;
    if (parts.forceNoLinkInfo)
        flags |= 0x100;
    // ShellLinkHeader.
    w.U32(0x4C);
    for (std::uint8_t b :
         {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}) {
        w.U8(b);
    }
    w.U32(flags);
    w.U32(0x20);  // FILE_ATTRIBUTE_ARCHIVE
    for (int i = 0; i < 24; ++i)
        w.U8(0);
    w.U32(1234);  // FileSize
    w.U32(0);     // IconIndex
    w.U32(1);     // SW_SHOWNORMAL
    w.U16(0);     // HotKey
    w.U16(0);
    w.U32(0);
    w.U32(0);
    if (parts.idList) {
        // IDListSize, one ItemID (size 6: its size field and four bytes), the TerminalID.
        w.U16(6 + 2);
        w.U16(6);
        w.U32(0xDEADBEEF);
        w.U16(0);
    }
    if (parts.localBase) {
        const std::size_t start = w.bytes.size();
        const std::uint32_t headerSize = parts.unicodeLinkInfo ? 0x24 : 0x1C;
        w.bytes.resize(start + headerSize, 0);
        w.Put32(start + 4, headerSize);
        w.Put32(start + 8, 0x1);  // VolumeIDAndLocalBasePath
        w.Put32(start + 12, static_cast<std::uint32_t>(w.bytes.size() - start));
        // VolumeID: size, DRIVE_FIXED, serial, label offset, label "DATA".
        w.U32(0x10 + 5);
        w.U32(3);
        w.U32(0x1234ABCD);
        w.U32(0x10);
        w.Text("DATA");
        w.U8(0);
        w.Put32(start + 16, static_cast<std::uint32_t>(w.bytes.size() - start));
        w.Text(*parts.localBase);
        w.U8(0);
        w.Put32(start + 24, static_cast<std::uint32_t>(w.bytes.size() - start));
        w.Text(parts.commonSuffix);
        w.U8(0);
        if (parts.unicodeLinkInfo) {
            w.Put32(start + 28, static_cast<std::uint32_t>(w.bytes.size() - start));
            w.Wide(wideBase.empty() ? Widen(*parts.localBase) : wideBase);
            w.U16(0);
            w.Put32(start + 32, static_cast<std::uint32_t>(w.bytes.size() - start));
            w.Wide(Widen(parts.commonSuffix));
            w.U16(0);
        }
        w.Put32(start, static_cast<std::uint32_t>(w.bytes.size() - start));
    }
    for (const auto* s : {&parts.name, &parts.relativePath, &parts.workingDir, &parts.arguments}) {
        if (!*s)
            continue;
        w.U16(static_cast<std::uint32_t>((*s)->size()));
        if (parts.unicodeStrings) {
            w.Wide(Widen(**s));
        } else {
            w.Text(**s);
        }
    }
    w.U32(0);  // ExtraData TerminalBlock
    return w.bytes;
}

// A shortcut made on this machine to an absolute target.
inline std::vector<std::uint8_t> LnkTo(const std::string& target) {
    LnkParts parts;
    parts.localBase = target;
    parts.unicodeLinkInfo = true;
    return BuildLnk(parts);
}

}  // namespace murello::testing

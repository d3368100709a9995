#pragma once
// The registry-export text format that holds the profile on platforms without a registry:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Murello\murello\Settings]
//   "StartPath"="/home/me/Pictures"
//   "Minute"=dword:0000000a
//
// Texts are "..." with \\ and \" escaped, 4-byte REG_DWORDs dword: and 8 hex digits, REG_BINARY hex:,
// anything else hex(N): with N the type in hex. The document keeps every line it read as it read it:
// a rewrite changes only the lines of values that were set, so other keys, other types, comments and
// lines it cannot read survive byte for byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/RegistryHive.h"

namespace murello {

struct RegData {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> bytes;
    bool operator==(const RegData&) const = default;
};

class RegFile {
  public:
    static constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

    // A document with the header and nothing else.
    RegFile();

    // nullopt when the text is not a registry export at all (no header line first). Lines that do not
    // parse are kept as they are and count as bad; the values on them read as missing.
    static std::optional<RegFile> Parse(std::string_view text);
    std::string Serialize() const;

    // Key paths are full names as they stand between the brackets ("HKEY_CURRENT_USER\Software\x").
    // A key exists when a section names it or a key below it.
    bool HasKey(std::string_view keyPath) const;
    // Adds an empty section unless the key exists; returns whether the document changed.
    bool AddKey(std::string_view keyPath);
    // The value as the last readable line for it gives it; nullptr when missing.
    const RegData* Find(std::string_view keyPath, std::string_view name) const;
    // Replaces the last line for the value (readable or not) or adds one to the key's last section.
    // Returns false (and changes nothing) for a name or key path that no line can hold.
    bool Set(std::string_view keyPath, std::string_view name, const RegData& data);

    struct Value {
        std::string keyPath;
        std::string name;
        RegData data;
    };
    // Every readable value in order of first appearance, each as Find() gives it.
    std::vector<Value> Values() const;
    std::size_t BadLines() const { return badLines_; }

    // The text of one value line, without its line end.
    static std::string FormatValue(std::string_view name, const RegData& data);
    static bool IsValidName(std::string_view name);
    static bool IsValidKeyPath(std::string_view keyPath);

  private:
    enum class Kind { Other, Value, BadValue };
    struct Line {
        Line() = default;
        explicit Line(std::string r) : raw(std::move(r)) {}
        std::string raw;  // as read, line ends included
        Kind kind = Kind::Other;
        std::string name;  // Value and BadValue whose name could be read
        RegData data;      // Value only
    };
    struct Section {
        Line header;
        std::string path;
        bool valid = true;  // false after a header line that does not parse: its values belong to no key
        std::vector<Line> lines;
    };

    Line* LastLineOf(std::string_view keyPath, std::string_view name);
    Line& LastLine();
    void AppendSection(std::string_view keyPath);
    void Terminate(Line& line) const;
    void EnsureEndsWithLineEnd();

    std::vector<Line> preamble_;
    std::vector<Section> sections_;
    std::string eol_ = "\n";
    std::size_t badLines_ = 0;
};

// The parser's entry point for fuzzing: never throws on any input, never crashes.
std::optional<RegFile> ParseRegFile(std::string_view text);

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace murello

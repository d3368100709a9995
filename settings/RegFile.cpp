/*
 * Holds a registry export as text and as values at once. Parse cuts the text into a preamble and
 * sections of lines, where each line keeps its raw characters beside the name and data read from
 * it. Serialize joins the raw parts again, so lines that were not edited, among them comments and
 * lines that could not be read, come out as they went in. Set rewrites or inserts one value and
 * must change raw and data together. Where a value occurs more than once, the last readable one
 * counts for Find and Values.
 */
#include "settings/RegFile.h"

#include <algorithm>
#include <map>

#include "ports/ByteOrder.h"
#include "settings/RegistryValue.h"

namespace murello {

namespace {

constexpr std::string_view kRegedit4 = "REGEDIT4";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips spaces and tabs but no line ends, so a raw line has to go through Content first.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The line without its line end ("\n" or "\r\n").
std::string_view Content(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\n') {
        raw.remove_suffix(1);
    }
    if (!raw.empty() && raw.back() == '\r') {
        raw.remove_suffix(1);
    }
    return raw;
}

// A lone '\r' does not count as a line end; Terminate relies on this to complete it.
bool HasLineEnd(std::string_view raw) {
    return !raw.empty() && raw.back() == '\n';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// 1 to 8 hex digits, the whole of s.
std::optional<std::uint32_t> ParseHex32(std::string_view s) {
    // Eight digits fill 32 bits exactly, so the shift below never pushes a digit out.
    if (s.empty() || s.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameRegName(s.substr(0, prefix.size()), prefix);
}

// A quoted text at the start of s (s[0] == '"'). \\ and \" are escapes; a backslash before anything
// else stands for itself. On success s is left after the closing quote.
std::optional<std::string> ParseQuoted(std::string_view& s) {
    // For "a\\b"=1 the result is a\b and s is left at =1. When the closing quote is missing, s
    // stays as it was.
    std::string out;
    std::size_t i = 1;
    while (i < s.size()) {
        const auto stop = s.find_first_of("\"\\", i);
        if (stop == std::string_view::npos) {
            break;
        }
        // Copies the plain run up to the next quote or backslash in one go.
        out.append(s.substr(i, stop - i));
        i = stop;
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[i + 1];
            i += 2;
        } else {
            // Only the backslash is taken here; the character after it belongs to the next plain
            // run.
            out += '\\';
            ++i;
        }
    }
    return std::nullopt;  // unterminated
}

// An empty list is a valid value of no bytes, which is what AppendHexList writes for one. An empty
// place between or after commas, as in "01,", makes the whole list invalid.
std::optional<std::vector<std::uint8_t>> ParseByteList(std::string_view list) {
    std::vector<std::uint8_t> bytes;
    list = Trim(list);
    if (list.empty()) {
        return bytes;
    }
    while (true) {
        const auto comma = list.find(',');
        const auto token = Trim(list.substr(0, comma));
        // ParseHex32 would take up to eight digits; the limit of two keeps the cast to a byte from
        // losing any.
        if (token.empty() || token.size() > 2) {
            return std::nullopt;
        }
        const auto v = ParseHex32(token);
        if (!v) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*v));
        if (comma == std::string_view::npos) {
            return bytes;
        }
        list.remove_prefix(comma + 1);
    }
}

// Lower-case hex digits of v, at least minDigits of them.
void AppendHex(std::string& out, std::uint32_t v, int minDigits) {
    // The digits come out lowest first and are written back to front. For 0x1f with minDigits 8
    // the buffer gets 'f', '1' and six zeros, which gives 0000001f. The loop runs at least once,
    // so 0 still yields a digit. minDigits must not exceed the buffer's 8.
    constexpr std::string_view kDigits = "0123456789abcdef";
    char buf[8];
    int n = 0;
    do {
        buf[n++] = kDigits[v & 0xFu];
        v >>= 4;
    } while (v != 0 && n < 8);
    while (n < minDigits) {
        buf[n++] = '0';
    }
    while (n > 0) {
        out += buf[--n];
    }
}

void AppendHexList(std::string& out, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendHex(out, bytes[i], 2);
    }
}

// The counterpart of ParseQuoted: the two characters it treats as escapes are the two that get a
// backslash here.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// A REG_SZ that a quoted text gives back exactly: one terminating zero, none before, one line, UTF-8.
bool FitsQuotedText(const RegData& data) {
    if (data.type != kRegSz || data.bytes.empty() || data.bytes.back() != 0) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(data.bytes.data()), data.bytes.size() - 1);
    // The length is given because the set starts with a zero byte, which would otherwise end the
    // literal at once.
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos && IsValidUtf8(text);
}

// One map key for a path and a name, folded so that spellings differing in case meet. Both parts
// come from a single line, so the '\n' between them cannot occur inside either.
std::string KeyIndex(std::string_view keyPath, std::string_view name) {
    std::string k = LowerRegName(keyPath);
    k += '\n';
    k += LowerRegName(name);
    return k;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const auto n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0;
        // The lead bytes 0xC0 and 0xC1 are left out since they could only start an overlong form,
        // so two-byte sequences need no range check later.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // Checked before the loop reads on, so a sequence cut off by the end of the text is
        // refused without reading past it.
        if (i + len > n) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0u) != 0x80u) {
                return false;
            }
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is
            // U+00E9.
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Refuses code points written longer than needed (E0 80 80 would be 0), those above
        // U+10FFFF, and the surrogates.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

// A new document already has its header line. The preamble is never empty after this or after a
// successful Parse, and LastLine depends on that.
RegFile::RegFile() {
    preamble_.emplace_back(std::string(kHeader) + "\n");
    preamble_.emplace_back("\n");
}

// These characters would end the line or the text when written out. The empty name passes: it is
// the key's default value, written as @.
bool RegFile::IsValidName(std::string_view name) {
    return name.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

bool RegFile::IsValidKeyPath(std::string_view keyPath) {
    // Empty parts are refused, be they at the start, at the end or between two backslashes.
    if (keyPath.empty() || keyPath.front() == '\\' || keyPath.back() == '\\' ||
        keyPath.find("\\\\") != std::string_view::npos) {
        return false;
    }
    // Outer blanks would be trimmed off when the header is read back, so such a path would not
    // survive. A leading '-' marks a key to be deleted in this format, and such a section is not
    // taken as a key.
    return IsValidName(keyPath) && Trim(keyPath) == keyPath && keyPath.front() != '-';
}

std::string RegFile::FormatValue(std::string_view name, const RegData& data) {
    // Built by appending: GCC 12 for 32-bit Windows sees a false overlap (-Wrestrict) in
    // "literal" + std::string&&, which inserts at the front.
    std::string out = "@";
    if (!name.empty()) {
        out = '"';
        out.append(Escape(name)).append("\"");
    }
    out += '=';
    // The short forms are used only where Parse gives the same bytes back. The rest goes out as a
    // byte list that carries the type, such as a text without its terminating zero or a REG_DWORD
    // that is not 4 bytes long.
    if (FitsQuotedText(data)) {
        const std::string_view text(reinterpret_cast<const char*>(data.bytes.data()), data.bytes.size() - 1);
        out += '"';
        out += Escape(text);
        out += '"';
    } else if (data.type == kRegDword && data.bytes.size() == 4) {
        out += "dword:";
        AppendHex(out, ReadLe32(data.bytes.data()), 8);
    } else {
        if (data.type == kRegBinary) {
            out += "hex:";
        } else {
            out += "hex(";
            AppendHex(out, data.type, 1);
            out += "):";
        }
        AppendHexList(out, data.bytes);
    }
    return out;
}

std::optional<RegFile> ParseRegFile(std::string_view text) {
    return RegFile::Parse(text);
}

std::optional<RegFile> RegFile::Parse(std::string_view text) {
    // Physical lines, each with its line end.
    std::vector<std::string_view> lines;
    // The pieces are views that together make up the whole text; the last one may lack a line end.
    for (std::size_t pos = 0; pos < text.size();) {
        const auto nl = text.find('\n', pos);
        const auto end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
    }

    RegFile doc;
    // The default header goes, because the text brings its own.
    doc.preamble_.clear();
    std::size_t i = 0;
    bool sawHeader = false;
    for (; i < lines.size() && !sawHeader; ++i) {
        std::string_view content = Content(lines[i]);
        // The mark is skipped for the comparison only; the raw line keeps it and Serialize writes
        // it back.
        if (i == 0 && content.substr(0, kBom.size()) == kBom) {
            content.remove_prefix(kBom.size());
        }
        content = Trim(content);
        if (content.empty()) {
            doc.preamble_.emplace_back(std::string(lines[i]));
            continue;
        }
        // Any other text ahead of the header means that this is no registry file, and nothing of
        // it is kept.
        if (content != kHeader && content != kRegedit4) {
            return std::nullopt;
        }
        sawHeader = true;
        // The header's line end becomes the one used for lines added later. Existing lines keep
        // their own, even if the file mixes both.
        if (HasLineEnd(lines[i]) && lines[i].size() >= 2 && lines[i][lines[i].size() - 2] == '\r') {
            doc.eol_ = "\r\n";
        }
        doc.preamble_.emplace_back(std::string(lines[i]));
    }
    if (!sawHeader) {
        return RegFile();  // nothing but blank lines: as good as no file
    }

    // Lines belong to the latest section, or to the preamble as long as there is none. It looks
    // this up on each call because sections_ grows during the loop.
    auto current = [&doc]() -> std::vector<Line>& {
        return doc.sections_.empty() ? doc.preamble_ : doc.sections_.back().lines;
    };
    for (; i < lines.size(); ++i) {
        const std::string_view content = Trim(Content(lines[i]));
        Line line{std::string(lines[i])};
        if (content.empty() || content.front() == ';') {
            current().push_back(std::move(line));
            continue;
        }
        if (content.front() == '[') {
            Section section;
            if (content.size() >= 2 && content.back() == ']') {
                section.path = std::string(Trim(content.substr(1, content.size() - 2)));
                section.valid = IsValidKeyPath(section.path);
            } else {
                section.valid = false;
            }
            // A section with a bad header is still added, so the lines below it are kept under it
            // and are not mistaken for values of the section before.
            if (!section.valid) {
                ++doc.badLines_;
            }
            section.header = std::move(line);
            doc.sections_.push_back(std::move(section));
            continue;
        }

        // A value line: "name"=data or @=data.
        line.kind = Kind::BadValue;
        std::string_view rest = content;
        // The line counts as BadValue until both its data and its section prove good. If not even
        // a name can be read, it becomes Other.
        std::optional<std::string> name;
        if (rest.front() == '"') {
            name = ParseQuoted(rest);
        } else if (rest.front() == '@') {
            name = std::string();
            rest.remove_prefix(1);
        }
        if (!name) {
            line.kind = Kind::Other;
            ++doc.badLines_;
            current().push_back(std::move(line));
            continue;
        }
        line.name = std::move(*name);
        rest = Trim(rest);
        std::optional<RegData> data;
        if (!rest.empty() && rest.front() == '=') {
            rest = Trim(rest.substr(1));
            if (!rest.empty() && rest.front() == '"') {
                // Nothing but blanks may follow the closing quote; otherwise the data is refused.
                if (auto t = ParseQuoted(rest); t && Trim(rest).empty()) {
                    RegData d{kRegSz, std::vector<std::uint8_t>(t->begin(), t->end())};
                    // The stored form of the text includes its terminating zero, which the file
                    // does not show.
                    d.bytes.push_back(0);
                    data = std::move(d);
                }
            } else if (StartsWithNoCase(rest, "dword:")) {
                if (auto v = ParseHex32(Trim(rest.substr(6)))) {
                    const auto bytes = Le32Bytes(*v);
                    data = RegData{kRegDword, {bytes.begin(), bytes.end()}};
                }
            } else if (StartsWithNoCase(rest, "hex")) {
                std::optional<std::uint32_t> type;
                std::string_view after = rest.substr(3);
                if (!after.empty() && after.front() == ':') {
                    type = kRegBinary;
                    after.remove_prefix(1);
                } else if (!after.empty() && after.front() == '(') {
                    // For "(2):" close is 2, so the type is the single character between and the
                    // list starts after four. Empty brackets give no type, and the line stays a
                    // BadValue.
                    const auto close = after.find("):");
                    if (close != std::string_view::npos) {
                        type = ParseHex32(after.substr(1, close - 1));
                        after.remove_prefix(close + 2);
                    }
                }
                if (type) {
                    // A list ending in a backslash goes on in the next line.
                    std::string list(after);
                    bool complete = true;
                    while (!list.empty() && list.back() == '\\') {
                        list.pop_back();
                        // Cut off at the end, or at a blank line: a list never goes on across one, so a
                        // line written after a cut list is never taken into it.
                        if (i + 1 >= lines.size() || Trim(Content(lines[i + 1])).empty()) {
                            complete = false;
                            break;
                        }
                        // This also moves the outer loop on. The physical lines are joined in one
                        // raw text, so when Set replaces the value, all its continuation lines go
                        // with it.
                        ++i;
                        line.raw += lines[i];
                        list += Trim(Content(lines[i]));
                    }
                    if (complete) {
                        if (auto bytes = ParseByteList(list)) {
                            data = RegData{*type, std::move(*bytes)};
                        }
                    }
                }
            }
        }
        // Good data still needs a valid key to live under. Otherwise the line keeps its name and
        // text but is counted as bad.
        if (data && !doc.sections_.empty() && doc.sections_.back().valid) {
            line.kind = Kind::Value;
            line.data = std::move(*data);
        } else {
            ++doc.badLines_;
        }
        current().push_back(std::move(line));
    }
    return doc;
}

// Writes the raw texts and nothing else; a change made to a line's data alone would not show up
// here.
std::string RegFile::Serialize() const {
    std::string out;
    for (const auto& l : preamble_) {
        out += l.raw;
    }
    for (const auto& s : sections_) {
        out += s.header.raw;
        for (const auto& l : s.lines) {
            out += l.raw;
        }
    }
    return out;
}

// A key also exists when only a key below it has a section. The character after the prefix must be
// a backslash, so "Software\Mur" is not found through "Software\Murello".
bool RegFile::HasKey(std::string_view keyPath) const {
    return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
        if (!s.valid || s.path.size() < keyPath.size()) {
            return false;
        }
        return SameRegName(std::string_view(s.path).substr(0, keyPath.size()), keyPath) &&
               (s.path.size() == keyPath.size() || s.path[keyPath.size()] == '\\');
    });
}

RegFile::Line& RegFile::LastLine() {
    if (!sections_.empty()) {
        auto& s = sections_.back();
        return s.lines.empty() ? s.header : s.lines.back();
    }
    return preamble_.back();
}

// Ends a line that has no line end; a lone '\r' left by a cut gets its '\n', not a second '\r'.
void RegFile::Terminate(Line& line) const {
    if (!HasLineEnd(line.raw)) {
        line.raw += !line.raw.empty() && line.raw.back() == '\r' ? "\n" : eol_;
    }
}

void RegFile::EnsureEndsWithLineEnd() {
    Terminate(LastLine());
}

// Also returns false when the key is already there, even if only as the parent of another section.
bool RegFile::AddKey(std::string_view keyPath) {
    if (!IsValidKeyPath(keyPath) || HasKey(keyPath)) {
        return false;
    }
    AppendSection(keyPath);
    return true;
}

void RegFile::AppendSection(std::string_view keyPath) {
    // The last line has to be ended first, or the new header would be glued to it.
    EnsureEndsWithLineEnd();
    // The last line's own list is looked at again after EnsureEndsWithLineEnd; if that line is
    // blank already, no second one is added. The blank line also stops a cut-off byte list from
    // running on into the header.
    if (!Trim(Content(LastLine().raw)).empty()) {
        // A blank line between sections, as exports have it.
        (sections_.empty() ? preamble_ : sections_.back().lines).emplace_back(eol_);
    }
    Section s;
    // Appended, not "[" + std::string: see FormatValue.
    s.header.raw = '[';
    s.header.raw.append(keyPath).append("]").append(eol_);
    s.path = std::string(keyPath);
    // May move the sections in memory, so pointers to sections or lines taken earlier must not be
    // used afterwards.
    sections_.push_back(std::move(s));
}

RegFile::Line* RegFile::LastLineOf(std::string_view keyPath, std::string_view name) {
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (!s->valid || !SameRegName(s->path, keyPath)) {
            continue;
        }
        for (auto l = s->lines.rbegin(); l != s->lines.rend(); ++l) {
            // BadValue lines match as well, unlike in Find. Set therefore overwrites an unreadable
            // line in place and leaves no second line for the same name.
            if (l->kind != Kind::Other && SameRegName(l->name, name)) {
                return &*l;
            }
        }
    }
    return nullptr;
}

// Searches from the end, so the last readable line wins, and an unreadable one after it does not
// hide it. The pointer leads into the document and holds only until the document is changed.
const RegData* RegFile::Find(std::string_view keyPath, std::string_view name) const {
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (!s->valid || !SameRegName(s->path, keyPath)) {
            continue;
        }
        for (auto l = s->lines.rbegin(); l != s->lines.rend(); ++l) {
            if (l->kind == Kind::Value && SameRegName(l->name, name)) {
                return &l->data;
            }
        }
    }
    return nullptr;
}

bool RegFile::Set(std::string_view keyPath, std::string_view name, const RegData& data) {
    // Checked before anything is touched, so a refused call leaves the document as it was.
    if (!IsValidName(name) || !IsValidKeyPath(keyPath)) {
        return false;
    }
    if (Line* line = LastLineOf(keyPath, name)) {
        // Keep the name as it was first written and the line's own line end.
        std::string tail;
        if (HasLineEnd(line->raw)) {
            // For a value that spans several lines this is the line end of its last one. A final
            // line without a line end stays without.
            tail = line->raw.size() >= 2 && line->raw[line->raw.size() - 2] == '\r' ? "\r\n" : "\n";
        }
        line->raw = FormatValue(line->name, data) + tail;
        line->kind = Kind::Value;
        line->data = data;
        return true;
    }
    Section* section = nullptr;
    // With several sections for the same key the last one is used, in keeping with the lookups.
    for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
        if (s->valid && SameRegName(s->path, keyPath)) {
            section = &*s;
            break;
        }
    }
    if (section == nullptr) {
        // The key may exist only through a key below it: it still needs a section of its own.
        AppendSection(keyPath);
        section = &sections_.back();
    }
    // After the section's last value, before its trailing blank lines and comments.
    auto pos = section->lines.end();
    for (auto l = section->lines.begin(); l != section->lines.end(); ++l) {
        // Unreadable values count as values here, so the new line goes after them too.
        if (l->kind != Kind::Other) {
            pos = l + 1;
        }
    }
    // The end can mean two things: the last line is a value, or there is no value at all. In the
    // second case the new line goes right under the header, ahead of the comments.
    if (pos == section->lines.end() && std::none_of(section->lines.begin(), section->lines.end(),
                                                    [](const Line& l) { return l.kind != Kind::Other; })) {
        pos = section->lines.begin();
    }
    // The line the new one will follow. It may be the last of the file and lack a line end, which
    // has to be added before anything is inserted.
    Line& before = pos == section->lines.begin() ? section->header : *(pos - 1);
    Terminate(before);
    if (Trim(Content(before.raw)).ends_with('\\')) {
        // A cut-off list before it would take the new line in: a blank line ends it.
        pos = section->lines.insert(pos, Line(eol_)) + 1;
    }
    Line line(FormatValue(name, data) + eol_);
    line.kind = Kind::Value;
    line.name = std::string(name);
    line.data = data;
    section->lines.insert(pos, std::move(line));
    return true;
}

// Each value appears once, at the place and in the spelling of its first line but with the data of
// its last. Lines A=1, B=2 and a=3 in one key give A=3, then B=2.
std::vector<RegFile::Value> RegFile::Values() const {
    std::vector<Value> out;
    std::map<std::string, std::size_t> seen;
    for (const auto& s : sections_) {
        if (!s.valid) {
            continue;
        }
        for (const auto& l : s.lines) {
            if (l.kind != Kind::Value) {
                continue;
            }
            // The index stored is the place the value gets in out if it is new; emplace leaves an
            // existing entry alone, so it still points at the first occurrence.
            const auto [it, added] = seen.emplace(KeyIndex(s.path, l.name), out.size());
            if (added) {
                out.push_back({s.path, l.name, l.data});
            } else {
                out[it->second].data = l.data;
            }
        }
    }
    return out;
}

}  // namespace murello

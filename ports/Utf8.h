#pragma once
// Cutting UTF-8 text without splitting a character. A stray byte counts as a character of its own.
#include <cstddef>
#include <string_view>

namespace murello {

constexpr bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The first count characters of text.
constexpr std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t n = 0; pos < text.size() && n < count; ++n) {
        ++pos;
        while (pos < text.size() && IsUtf8Continuation(text[pos])) {
            ++pos;
        }
    }
    return text.substr(0, pos);
}

// The longest start of text of at most maxBytes bytes that ends on a character boundary.
constexpr std::string_view FirstBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    std::size_t cut = maxBytes;
    while (cut > 0 && IsUtf8Continuation(text[cut])) {
        --cut;
    }
    return text.substr(0, cut);
}

}  // namespace murello

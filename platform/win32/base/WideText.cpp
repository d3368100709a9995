/*
 * Converts between UTF-8 and UTF-16 through the system's calls, and shortens UTF-16 text. Both
 * conversions ask for the size first, then fill a string of that size. Empty text, text too long
 * for an int and a failed size query give an empty string.
 */
#include "platform/win32/base/WideText.h"

#include "platform/win32/base/Windows.h"

#include <limits>

namespace murello::win32 {

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    // The explicit length means no terminator is needed or counted: the three bytes of "€" give
    // units = 1.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty() || wide.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

// For "ab" plus a surrogate pair (4 units) and units = 3, end drops from 3 to 2 and "ab" remains.
std::wstring CutWide(std::wstring_view text, std::size_t units) {
    if (text.size() <= units) {
        return std::wstring(text);
    }
    std::size_t end = units;
    // A high surrogate as the last unit kept would lose its partner.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
        --end;
    }
    return std::wstring(text.substr(0, end));
}

}  // namespace murello::win32

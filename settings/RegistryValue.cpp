#include "settings/RegistryValue.h"

#include <algorithm>
#include <cstring>

namespace murello {

namespace {
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool SameRegName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string LowerRegName(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

RegStatus AnswerQuery(std::uint32_t storedType, std::span<const std::uint8_t> bytes, std::uint32_t* type,
                      std::uint8_t* data, std::uint32_t* size) {
    if (data != nullptr && size == nullptr) {
        return kErrorInvalidParameter;
    }
    if (type != nullptr) {
        *type = storedType;
    }
    if (size == nullptr) {
        return kErrorSuccess;
    }
    const auto needed = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr) {
        *size = needed;
        return kErrorSuccess;
    }
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    if (needed != 0) {
        std::memcpy(data, bytes.data(), needed);
    }
    *size = needed;
    return kErrorSuccess;
}

}  // namespace murello

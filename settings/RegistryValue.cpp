/*
 * Answers a query for a value already held in memory by the registry's size protocol, and compares
 * or lowercases names.
 */
#include "settings/RegistryValue.h"

#include <cstring>

#include "ports/AsciiCase.h"

namespace murello {

bool SameRegName(std::string_view a, std::string_view b) {
    return EqualsIgnoringAsciiCase(a, b);
}

std::string LowerRegName(std::string_view name) {
    return LowerAscii(name);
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
    // A short buffer gets no data: with 10 bytes stored and *size 4, *size becomes 10, so the
    // caller can retry.
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    // An empty span may have a null pointer, which memcpy must not get even for zero bytes.
    if (needed != 0) {
        std::memcpy(data, bytes.data(), needed);
    }
    *size = needed;
    return kErrorSuccess;
}

}  // namespace murello

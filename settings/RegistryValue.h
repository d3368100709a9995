#pragma once
// Pieces of the registry's semantics shared by every hive: name comparison and the query's size rules.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ports/RegistryHive.h"

namespace murello {

// Key and value names compare without regard to ASCII letter case, as the registry compares them.
bool SameRegName(std::string_view a, std::string_view b);
std::string LowerRegName(std::string_view name);

// Answers a QueryValue for a stored value of storedType holding bytes (see RegistryKey::QueryValue).
RegStatus AnswerQuery(std::uint32_t storedType, std::span<const std::uint8_t> bytes, std::uint32_t* type,
                      std::uint8_t* data, std::uint32_t* size);

}  // namespace murello

#pragma once
// The per-user profile: HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>, read and
// written through four operations that open the key path afresh each time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/RegistryHive.h"

namespace murello {

class ProfileStore {
public:
    explicit ProfileStore(RegistryHive& hive);

    // The application name: the module path's file name without its extension.
    static std::string ApplicationNameFromModulePath(std::string_view modulePath);

    void SetApplicationName(std::string name);
    const std::string& ApplicationName() const { return appName_; }
    // From here on the profile lives under Software\<keyName>\<application name>.
    void SetRegistryKey(std::string keyName);
    const std::string& RegistryKeyName() const { return keyName_; }

    std::uint32_t GetProfileInt(std::string_view section, std::string_view entry, std::int32_t defaultValue);
    // No default (nullopt) means the empty text.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 const std::optional<std::string>& defaultValue);
    bool WriteProfileInt(std::string_view section, std::string_view entry, std::int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

private:
    RegistryHive& hive_;
    std::string keyName_;
    std::string appName_;
};

}  // namespace murello

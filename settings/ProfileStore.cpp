#include "settings/ProfileStore.h"

#include <array>
#include <utility>
#include <vector>

namespace murello {

namespace {

// Shorter data fills only the first bytes; the rest are zero.
std::uint32_t LittleEndianDword(std::array<std::uint8_t, 4>& buf, std::uint32_t size) {
    for (std::size_t i = size; i < buf.size(); ++i) {
        buf[i] = 0;
    }
    return static_cast<std::uint32_t>(buf[0]) | (static_cast<std::uint32_t>(buf[1]) << 8) |
           (static_cast<std::uint32_t>(buf[2]) << 16) | (static_cast<std::uint32_t>(buf[3]) << 24);
}

}  // namespace

ProfileStore::ProfileStore(RegistryHive& hive) : hive_(hive) {}

std::string ProfileStore::ApplicationNameFromModulePath(std::string_view modulePath) {
    const auto slash = modulePath.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? modulePath : modulePath.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

void ProfileStore::SetApplicationName(std::string name) {
    appName_ = std::move(name);
}

void ProfileStore::SetRegistryKey(std::string keyName) {
    keyName_ = std::move(keyName);
}

RegStatus ProfileStore::OpenSection(std::string_view section, std::unique_ptr<RegistryKey>& out) {
    out.reset();
    if (keyName_.empty()) {
        return kErrorFileNotFound;
    }
    std::unique_ptr<RegistryKey> software;
    RegStatus st = hive_.OpenKey("Software", software);
    if (st != kErrorSuccess) {
        return st;
    }
    std::unique_ptr<RegistryKey> company;
    st = software->CreateSubKey(keyName_, company);
    software.reset();
    if (st != kErrorSuccess) {
        return st;
    }
    std::unique_ptr<RegistryKey> app;
    st = company->CreateSubKey(appName_, app);
    company.reset();
    if (st != kErrorSuccess) {
        return st;
    }
    st = app->CreateSubKey(section, out);
    if (st != kErrorSuccess) {
        out.reset();
    }
    return st;
}

std::uint32_t ProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                          std::int32_t defaultValue) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return static_cast<std::uint32_t>(defaultValue);
    }
    std::array<std::uint8_t, 4> buf{};
    std::uint32_t size = 4;
    const RegStatus st = key->QueryValue(entry, nullptr, buf.data(), &size);
    key.reset();
    if (st != kErrorSuccess) {
        return static_cast<std::uint32_t>(defaultValue);
    }
    return LittleEndianDword(buf, size);
}

std::optional<std::string> ProfileStore::ReadProfileString(std::string_view section, std::string_view entry) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    if (key->QueryValue(entry, nullptr, nullptr, &size) != kErrorSuccess) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(size) + 1, 0);
    std::uint32_t got = size;
    if (key->QueryValue(entry, nullptr, buf.data(), &got) != kErrorSuccess) {
        return std::nullopt;
    }
    buf[got] = 0;
    return std::string(reinterpret_cast<const char*>(buf.data()));
}

std::string ProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                           const std::optional<std::string>& defaultValue) {
    if (auto text = ReadProfileString(section, entry)) {
        return std::move(*text);
    }
    return defaultValue.value_or(std::string());
}

bool ProfileStore::WriteProfileInt(std::string_view section, std::string_view entry, std::int32_t value) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return false;
    }
    const auto v = static_cast<std::uint32_t>(value);
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                            static_cast<std::uint8_t>(v >> 16),
                                            static_cast<std::uint8_t>(v >> 24)};
    return key->SetValue(entry, kRegDword, bytes.data(), 4) == kErrorSuccess;
}

bool ProfileStore::WriteProfileString(std::string_view section, std::string_view entry,
                                      std::string_view value) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return false;
    }
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    return key->SetValue(entry, kRegSz, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
           kErrorSuccess;
}

std::optional<std::uint32_t> ProfileStore::PeekProfileInt(std::string_view section, std::string_view entry) {
    if (keyName_.empty()) {
        return std::nullopt;
    }
    std::unique_ptr<RegistryKey> key;
    if (hive_.OpenKey("Software", key) != kErrorSuccess) {
        return std::nullopt;
    }
    for (std::string_view name : {std::string_view(keyName_), std::string_view(appName_), section}) {
        std::unique_ptr<RegistryKey> sub;
        if (key->OpenSubKey(name, sub) != kErrorSuccess) {
            return std::nullopt;
        }
        key = std::move(sub);
    }
    std::array<std::uint8_t, 4> buf{};
    std::uint32_t size = 4;
    if (key->QueryValue(entry, nullptr, buf.data(), &size) != kErrorSuccess) {
        return std::nullopt;
    }
    return LittleEndianDword(buf, size);
}

}  // namespace murello

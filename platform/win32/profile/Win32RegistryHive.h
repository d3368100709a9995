#pragma once
// The real registry behind RegistryHive. Names and texts are UTF-8 inside and UTF-16 in the registry
// (the W calls), so a text value holds what any other program reads there; the byte counts the program
// sees are those of the UTF-8 form. Every other type passes through unchanged.
#include "platform/win32/base/Windows.h"

#include "platform/win32/base/Handles.h"
#include "ports/RegistryHive.h"

namespace murello::win32 {

class Win32RegistryKey final : public RegistryKey {
  public:
    explicit Win32RegistryKey(UniqueKey key) : key_(std::move(key)) {}

    RegStatus QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                         std::uint32_t* size) override;
    RegStatus SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                       std::uint32_t size) override;
    RegStatus OpenSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override;
    RegStatus CreateSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) override;

  private:
    UniqueKey key_;
};

class Win32RegistryHive final : public RegistryHive {
  public:
    // root: HKEY_CURRENT_USER; a test may give a key of its own to stand for it.
    explicit Win32RegistryHive(HKEY root = HKEY_CURRENT_USER) : root_(root) {}
    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override;

  private:
    HKEY root_;
};

}  // namespace murello::win32

#pragma once
// The per-user profile: HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>, read and
// written through four operations that open the key path afresh each time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/RegistryHive.h"

namespace murello {

class ProfileStore {
  public:
    explicit ProfileStore(RegistryHive& hive);

    // The same profile read from one snapshot of the hive (RegistryHive::Snapshot), for a run of reads
    // such as the settings load; the store itself when the hive has none. Writes still reach the hive.
    ProfileStore Snapshot();
    // The same profile written through one write batch of the hive (RegistryHive::WriteBatch), for a
    // run of writes such as the settings save: they reach the hive at Commit. The store itself when the
    // hive has none (each write then reaches it at once).
    ProfileStore WriteBatch();
    // False when what the batch held could not be written.
    bool Commit();

    // The application name: the module path's file name without its extension. The extension is looked
    // for in the file name only, so a dot in a folder name ("/home/jo.doe/bin/murello") is no extension.
    static std::string ApplicationNameFromModulePath(std::string_view modulePath);

    void SetApplicationName(std::string name);
    const std::string& ApplicationName() const { return appName_; }
    // From here on the profile lives under Software\<keyName>\<application name>. Until it is called
    // every operation fails (reads give their defaults): there is no other profile to fall back on.
    void SetRegistryKey(std::string keyName);

    // Each operation opens Software (never created), then creates or opens <registry key>, <application
    // name> and the section, and closes every key before it returns. A failed read gives the default.
    // A 4-byte read: longer data gives the default, shorter data is padded with zero bytes. A text value
    // (REG_SZ, REG_EXPAND_SZ) is read as the number it spells, when it is only decimal digits with an
    // optional sign; other text gives the default.
    std::uint32_t GetProfileInt(std::string_view section, std::string_view entry, std::int32_t defaultValue);
    // No default (nullopt) means the empty text.
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 const std::optional<std::string>& defaultValue);
    // The text up to its first zero byte; nullopt when the value is missing or cannot be read.
    std::optional<std::string> ReadProfileString(std::string_view section, std::string_view entry);
    // REG_DWORD of 4 bytes; REG_SZ of the text's length plus 1. False when the key or the write failed.
    bool WriteProfileInt(std::string_view section, std::string_view entry, std::int32_t value);
    bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);
    // A 4-byte value read without creating any key on the way: nullopt when the section or the value
    // is missing or cannot be read (the sections added later stay out of a profile that lacks them).
    std::optional<std::uint32_t> PeekProfileInt(std::string_view section, std::string_view entry);
    // The same for a text value.
    std::optional<std::string> PeekProfileString(std::string_view section, std::string_view entry);

  private:
    RegStatus OpenSection(std::string_view section, std::unique_ptr<RegistryKey>& out);
    // Opens the section without creating any key on the way.
    RegStatus PeekSection(std::string_view section, std::unique_ptr<RegistryKey>& out);

    ProfileStore(std::unique_ptr<RegistryHive> snapshot, const ProfileStore& of);

    std::unique_ptr<RegistryHive> snapshot_;  // owned when this store reads a snapshot
    RegistryHive& hive_;
    std::string keyName_;
    std::string appName_;
};

}  // namespace murello

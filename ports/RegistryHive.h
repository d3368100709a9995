#pragma once
// A registry-like store of typed values under key paths. The Win32 build wraps the real registry; on
// Linux the profile file stands behind it; tests use the in-memory hive. The profile is read and written
// on the user-interface thread while the worker may use the desktop's key (DesktopWallpaper): keys of
// one hive may be used from both threads at once, each key by the thread that opened it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace murello {

// Value types, numbered as the registry numbers them. Any other number is kept as raw bytes.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

// Status codes, numbered as the registry's error codes.
using RegStatus = long;
inline constexpr RegStatus kErrorSuccess = 0;
inline constexpr RegStatus kErrorFileNotFound = 2;
inline constexpr RegStatus kErrorAccessDenied = 5;
inline constexpr RegStatus kErrorInvalidParameter = 87;
inline constexpr RegStatus kErrorMoreData = 234;
inline constexpr RegStatus kErrorWriteFault = 29;

// An open key. Closing is the destructor.
class RegistryKey {
  public:
    virtual ~RegistryKey() = default;

    // The registry's query semantics: with data == nullptr only *size (and *type) are filled with the
    // value's byte count; with a buffer of *size bytes that is too small, kErrorMoreData is returned,
    // *size is set to the needed count and the buffer's content is unspecified; otherwise the bytes are
    // copied and *size is the count copied. type may be nullptr. A missing value gives kErrorFileNotFound.
    [[nodiscard]] virtual RegStatus QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                                               std::uint32_t* size) = 0;

    // Stores size bytes of data as a value of the given type, replacing any value of that name.
    [[nodiscard]] virtual RegStatus SetValue(std::string_view name, std::uint32_t type,
                                             const std::uint8_t* data, std::uint32_t size) = 0;

    // Opens (never creates) or creates a subkey of this key; name is one path component.
    [[nodiscard]] virtual RegStatus OpenSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) = 0;
    [[nodiscard]] virtual RegStatus CreateSubKey(std::string_view name,
                                                 std::unique_ptr<RegistryKey>& out) = 0;
};

// HKEY_CURRENT_USER of one user. Paths are relative to it, components separated by '\'.
class RegistryHive {
  public:
    virtual ~RegistryHive() = default;
    // Opens an existing key (never creates): "Software", "Control Panel\desktop".
    [[nodiscard]] virtual RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) = 0;
    // The hive as it is now, for a run of reads that should cost one reading of the store (a hive kept in
    // a file parses it once for all of them). Its reads do not see later changes; keys it creates and
    // values written through it reach the hive. Null when the hive reads no cheaper that way.
    virtual std::unique_ptr<RegistryHive> Snapshot() { return nullptr; }
    // The hive for a run of writes that should cost one change of the store (a hive kept in a file
    // writes it once for all of them): values written and keys created through it are held until
    // Commit, which reports whether they reached the hive. Null when the hive writes no cheaper that way.
    virtual std::unique_ptr<RegistryHive> WriteBatch() { return nullptr; }
    // Puts what a write batch holds into the hive; success for any other hive.
    [[nodiscard]] virtual RegStatus Commit() { return kErrorSuccess; }
};

}  // namespace murello

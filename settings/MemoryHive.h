#pragma once
// An in-memory HKEY_CURRENT_USER with the registry's semantics: keys and subkeys, names compared without
// regard to ASCII case, typed values kept as raw bytes, the size query and "more data". Tests use it as
// the hive behind the profile and the desktop key; it can read back every value and make key paths fail.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/RegistryHive.h"

namespace murello {

class MemoryHive : public RegistryHive {
  public:
    struct Value {
        std::uint32_t type = kRegNone;
        std::vector<std::uint8_t> bytes;
        bool operator==(const Value&) const = default;
    };
    // One value with the key path it lives under, as the key path was first created.
    struct Entry {
        std::string keyPath;
        std::string name;
        Value value;
    };

    // The hive starts with the "Software" key, as every user's hive has; RemoveKey("Software") takes it away.
    MemoryHive();
    ~MemoryHive() override;
    MemoryHive(const MemoryHive&) = delete;
    MemoryHive& operator=(const MemoryHive&) = delete;

    RegStatus OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) override;

    // Test set-up and inspection. Paths are '\'-separated and relative to the hive's root.
    void CreateKey(std::string_view path);
    bool HasKey(std::string_view path) const;
    // Removes the key and everything under it. Keys already open keep working on the detached copy.
    void RemoveKey(std::string_view path);
    // Creates the key as needed.
    void Set(std::string_view path, std::string_view name, std::uint32_t type,
             std::vector<std::uint8_t> bytes);
    // REG_SZ with its terminating NUL counted, as the registry stores text.
    void SetString(std::string_view path, std::string_view name, std::string_view text);
    void SetDword(std::string_view path, std::string_view name, std::uint32_t value);
    void RemoveValue(std::string_view path, std::string_view name);
    std::optional<Value> Get(std::string_view path, std::string_view name) const;
    // Text of a REG_SZ value without its terminating NUL (nullopt when missing or of another type).
    std::optional<std::string> GetString(std::string_view path, std::string_view name) const;
    // A REG_DWORD of exactly 4 bytes (nullopt otherwise).
    std::optional<std::uint32_t> GetDword(std::string_view path, std::string_view name) const;
    // Every value of every key, keys depth-first in creation order, values in creation order.
    std::vector<Entry> AllValues() const;
    // Every SetValue made through an open key, in call order (set-up calls above are not recorded).
    std::vector<Entry> Writes() const;
    // Forgets the recorded writes and queries.
    void ClearWrites();
    // Every QueryValue made through an open key (found or not), in call order, as key path and name.
    std::vector<Entry> Queries() const;

    // Opening or creating this key path (or any key below it) fails with kErrorAccessDenied from now on.
    void FailOpen(std::string_view path);
    // Every SetValue through an open key fails with kErrorAccessDenied while on.
    void FailWrites(bool fail);
    // Every QueryValue through an open key fails with kErrorAccessDenied while on (a back end that does
    // not answer).
    void FailQueries(bool fail);
    // After this many more successful writes every SetValue fails, as if the process had been killed
    // there; nullopt lifts it.
    void FailWritesAfter(std::optional<int> writes);

    struct Node;
    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace murello

#include "settings/ProfileStore.h"

#include <span>
#include <utility>
#include <vector>

#include "ports/ByteOrder.h"

namespace murello {

ProfileStore::ProfileStore(RegistryHive& hive) : hive_(hive) {}

// The member snapshot_ is declared before hive_, so it is already filled when hive_ is bound to
// it; swapping the two declarations would break this. With a null pointer the new store shares the
// other's hive, which must then outlive it. The names are copied, so a later SetRegistryKey on one
// store does not reach the other.
ProfileStore::ProfileStore(std::unique_ptr<RegistryHive> snapshot, const ProfileStore& of)
    : snapshot_(std::move(snapshot)),
      hive_(snapshot_ ? *snapshot_ : of.hive_),
      keyName_(of.keyName_),
      appName_(of.appName_) {}

ProfileStore ProfileStore::Snapshot() {
    return ProfileStore(hive_.Snapshot(), *this);
}

ProfileStore ProfileStore::WriteBatch() {
    return ProfileStore(hive_.WriteBatch(), *this);
}

bool ProfileStore::Commit() {
    return hive_.Commit() == kErrorSuccess;
}

std::string ProfileStore::ApplicationNameFromModulePath(std::string_view modulePath) {
    const auto slash = modulePath.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? modulePath : modulePath.substr(slash + 1);
    // The last dot counts, so "C:\bin\tool.v2.exe" gives "tool.v2". A name without a dot is kept
    // whole.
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

// On success out holds the section's key; on failure it is null. Missing keys below Software are
// created even when the caller just wants to read, which is why PeekProfileInt does not come
// through here.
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
    // Each parent is let go as soon as its child has been asked for, so one key at most is left
    // open at the end.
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

namespace {

bool IsTextType(std::uint32_t type) {
    return type == kRegSz || type == kRegExpandSz;
}

// A number typed by hand as text ("Minute"="5"): an optional sign and decimal digits, nothing else, within
// what a 32-bit value holds. Anything else is no number.
std::optional<std::uint32_t> NumberFromText(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The first zero byte ends the text, so the terminator and whatever follows it are not taken
    // for digits.
    text = text.substr(0, text.find('\0'));
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    // Ten digits are enough for 4294967295, and they keep the 64-bit sum below from overflowing.
    // Leading zeros count too: eleven characters are refused even if they spell 5. A sign alone is
    // empty by now and is no number.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (negative) {
        // The lowest negative number is -2147483648. "-5" comes back as the bits 0xFFFFFFFB, which
        // the caller may read as signed.
        if (value > std::uint64_t{1} << 31) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(-static_cast<std::int64_t>(value));
    }
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

namespace {

// A number as GetProfileInt reads it: 4 bytes (shorter data padded with zero bytes), or a text.
std::optional<std::uint32_t> ReadNumber(RegistryKey& key, std::string_view entry) {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> buf(4, 0);
    std::uint32_t size = 4;
    RegStatus st = key.QueryValue(entry, &type, buf.data(), &size);
    // A text longer than 4 bytes is asked for again with the size the first query reported:
    // "12345" and its zero take 6 bytes. Other types that do not fit are not retried and end as
    // nullopt.
    if (st == kErrorMoreData && IsTextType(type)) {
        buf.assign(size, 0);
        st = key.QueryValue(entry, &type, buf.data(), &size);
    }
    if (st != kErrorSuccess) {
        return std::nullopt;
    }
    // The text must end where the stored data ends, since it may lack a terminating zero.
    buf.resize(size);
    if (IsTextType(type)) {
        return NumberFromText(buf);
    }
    // Shorter data fills only the first bytes; the rest are zero.
    buf.resize(4, 0);
    return ReadLe32(buf.data());
}

// The text up to its first zero byte; nullopt when the value is missing or cannot be read.
std::optional<std::string> ReadText(RegistryKey& key, std::string_view entry) {
    std::uint32_t size = 0;
    if (key.QueryValue(entry, nullptr, nullptr, &size) != kErrorSuccess) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(size) + 1, 0);
    std::uint32_t got = size;
    if (key.QueryValue(entry, nullptr, buf.data(), &got) != kErrorSuccess) {
        return std::nullopt;
    }
    buf[got] = 0;
    return std::string(reinterpret_cast<const char*>(buf.data()));
}

}  // namespace

std::uint32_t ProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                          std::int32_t defaultValue) {
    const auto fallback = static_cast<std::uint32_t>(defaultValue);
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return fallback;
    }
    return ReadNumber(*key, entry).value_or(fallback);
}

RegStatus ProfileStore::PeekSection(std::string_view section, std::unique_ptr<RegistryKey>& out) {
    if (keyName_.empty()) {
        return kErrorFileNotFound;
    }
    std::unique_ptr<RegistryKey> key;
    if (const RegStatus status = hive_.OpenKey("Software", key); status != kErrorSuccess) {
        return status;
    }
    for (const std::string_view name : {std::string_view(keyName_), std::string_view(appName_), section}) {
        std::unique_ptr<RegistryKey> sub;
        if (const RegStatus status = key->OpenSubKey(name, sub); status != kErrorSuccess) {
            return status;
        }
        key = std::move(sub);
    }
    out = std::move(key);
    return kErrorSuccess;
}

std::optional<std::uint32_t> ProfileStore::PeekProfileInt(std::string_view section, std::string_view entry) {
    std::unique_ptr<RegistryKey> key;
    if (PeekSection(section, key) != kErrorSuccess) {
        return std::nullopt;
    }
    return ReadNumber(*key, entry);
}

std::optional<std::string> ProfileStore::PeekProfileString(std::string_view section, std::string_view entry) {
    std::unique_ptr<RegistryKey> key;
    if (PeekSection(section, key) != kErrorSuccess) {
        return std::nullopt;
    }
    return ReadText(*key, entry);
}

std::optional<std::string> ProfileStore::ReadProfileString(std::string_view section, std::string_view entry) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return std::nullopt;
    }
    return ReadText(*key, entry);
}

std::string ProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                           const std::optional<std::string>& defaultValue) {
    // A stored empty text is a result of its own and does not bring in the default.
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
    const auto bytes = Le32Bytes(static_cast<std::uint32_t>(value));
    return key->SetValue(entry, kRegDword, bytes.data(), 4) == kErrorSuccess;
}

bool ProfileStore::WriteProfileString(std::string_view section, std::string_view entry,
                                      std::string_view value) {
    std::unique_ptr<RegistryKey> key;
    if (OpenSection(section, key) != kErrorSuccess) {
        return false;
    }
    // The view need not end in a zero, so the bytes are copied and one is added; an empty text is
    // stored as a single zero byte.
    std::vector<std::uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    return key->SetValue(entry, kRegSz, bytes.data(), static_cast<std::uint32_t>(bytes.size())) ==
           kErrorSuccess;
}

}  // namespace murello

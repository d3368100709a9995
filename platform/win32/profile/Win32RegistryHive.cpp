/*
 * Reads, writes and opens registry keys for callers that hold UTF-8 text and count in UTF-8 bytes.
 * The hive opens a first key under its root; further keys are opened or created from a key already
 * held, and each key object owns its handle. A read fetches the stored bytes whole through
 * ReadRaw, converts text, and only then compares the size with the caller's buffer. A write
 * converts first and passes on the UTF-16 size. Status codes of the registry calls go back to the
 * caller as they came.
 */
#include "platform/win32/profile/Win32RegistryHive.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/base/WideText.h"

namespace murello::win32 {

namespace {

// Asked for on every open and create, so a key the user may read but not write does not open at
// all.
constexpr REGSAM kAccess = KEY_READ | KEY_WRITE;

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The value's data as it is stored; the value may change between the size query and the read.
LONG ReadRaw(HKEY key, const std::wstring& name, DWORD* type, std::vector<BYTE>& data) {
    // Another writer can enlarge the value between the two calls: 10 bytes are announced, 24 are
    // there at the read, ERROR_MORE_DATA comes back and the next round asks again. Eight lost
    // races end it, so a value rewritten without pause cannot hold the caller forever.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD bytes = 0;
        LONG status = RegQueryValueExW(key, name.c_str(), nullptr, type, nullptr, &bytes);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        data.assign(bytes, 0);
        status =
            RegQueryValueExW(key, name.c_str(), nullptr, type, data.empty() ? nullptr : data.data(), &bytes);
        if (status != ERROR_MORE_DATA) {
            // A value that shrank in between leaves unused bytes at the end, which are cut off
            // here; after a failure the buffer is left empty.
            data.resize(status == ERROR_SUCCESS ? bytes : 0);
            return status;
        }
    }
    return ERROR_MORE_DATA;
}

// Opens, never creates.
LONG OpenExisting(HKEY parent, std::string_view path, std::unique_ptr<RegistryKey>& out) {
    // Cleared first, so that a failed open never leaves the caller with the key of an earlier
    // call.
    out.reset();
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExW(parent, Wide(path).c_str(), 0, kAccess, &key);
    if (status == ERROR_SUCCESS) {
        out = std::make_unique<Win32RegistryKey>(UniqueKey(key));
    }
    return status;
}

}  // namespace

RegStatus Win32RegistryKey::QueryValue(std::string_view name, std::uint32_t* type, std::uint8_t* data,
                                       std::uint32_t* size) {
    if (size == nullptr) {
        return kErrorInvalidParameter;
    }
    const std::wstring wideName = Wide(name);
    DWORD stored = REG_NONE;
    std::vector<BYTE> raw;
    const LONG status = ReadRaw(key_.get(), wideName, &stored, raw);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Set before the buffer is checked: a caller told kErrorMoreData already knows the type. After
    // a failed read neither type nor size is touched.
    if (type != nullptr) {
        *type = stored;
    }
    std::string bytes;
    if (IsText(stored)) {
        // A lone last byte is half a code unit: it carries no character.
        std::wstring wide(raw.size() / sizeof(wchar_t), L'\0');
        std::memcpy(wide.data(), raw.data(), wide.size() * sizeof(wchar_t));
        bytes = Utf8(wide);
    } else {
        bytes.assign(raw.begin(), raw.end());
    }
    // Counted after the conversion, since the stored size says little about it: a lone euro sign
    // is 2 bytes in the registry and 3 in UTF-8.
    const std::uint32_t needed = static_cast<std::uint32_t>(bytes.size());
    if (data == nullptr) {
        *size = needed;
        return kErrorSuccess;
    }
    // Nothing is copied in part; the caller gets the size to come back with.
    if (*size < needed) {
        *size = needed;
        return kErrorMoreData;
    }
    // Raw bytes: a text value brings its own terminator.
    std::memcpy(data, bytes.data(), bytes.size());  // NOLINT(bugprone-not-null-terminated-result)
    *size = needed;
    return kErrorSuccess;
}

RegStatus Win32RegistryKey::SetValue(std::string_view name, std::uint32_t type, const std::uint8_t* data,
                                     std::uint32_t size) {
    const std::wstring wideName = Wide(name);
    if (IsText(type)) {
        // The whole size is converted and no terminator is added: the stored text ends with one
        // only when the caller's size counts it. Null data writes an empty text, whatever size
        // says.
        const std::wstring wide =
            Wide(std::string_view(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size));
        return RegSetValueExW(key_.get(), wideName.c_str(), 0, type,
                              reinterpret_cast<const BYTE*>(wide.data()),
                              static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
    }
    return RegSetValueExW(key_.get(), wideName.c_str(), 0, type, data, size);
}

RegStatus Win32RegistryKey::OpenSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) {
    return OpenExisting(key_.get(), name, out);
}

RegStatus Win32RegistryKey::CreateSubKey(std::string_view name, std::unique_ptr<RegistryKey>& out) {
    out.reset();
    HKEY key = nullptr;
    // Opens the key when it is already there, so callers need not look first; missing keys along
    // the path are made too.
    const LONG status = RegCreateKeyExW(key_.get(), Wide(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        kAccess, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        out = std::make_unique<Win32RegistryKey>(UniqueKey(key));
    }
    return status;
}

// root_ is borrowed: the hive never closes it, so a key given by the caller must stay open as long
// as the hive is used.
RegStatus Win32RegistryHive::OpenKey(std::string_view path, std::unique_ptr<RegistryKey>& out) {
    return OpenExisting(root_, path, out);
}

}  // namespace murello::win32

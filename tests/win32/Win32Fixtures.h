#pragma once
// What the tests of the Win32 layer share: a registry key of their own under HKCU, deleted again, and a
// temporary folder with a name outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"

namespace murello::win32::testing {

// "Grüße 日本 😀": two bytes, three bytes and four bytes (a surrogate pair) per character.
inline const std::string kMixedText =
    "Gr\xC3\xBC\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";

// Dispatches this thread's messages for about milliseconds.
inline void Pump(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    MSG message{};
    do {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } while (GetTickCount64() < end);
}

class TestKey {
  public:
    TestKey() {
        path_ = L"Software\\MurelloTests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64());
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        key_.reset(key);
    }
    ~TestKey() {
        key_.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    HKEY get() const { return key_.get(); }
    const std::wstring& Path() const { return path_; }

  private:
    std::wstring path_;
    UniqueKey key_;
};

class TempFolder {
  public:
    TempFolder() {
        static int made = 0;
        path_ = std::filesystem::temp_directory_path() /
                (L"murello \u00e9t\u00e9 " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++made));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string Utf8Path() const { return Utf8(path_.wstring()); }

  private:
    std::filesystem::path path_;
};

}  // namespace murello::win32::testing

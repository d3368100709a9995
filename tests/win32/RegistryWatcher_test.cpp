// The registry watch behind "changes seen at once" on Windows: a value written below the key is
// reported once, after the changes settle, on the thread that made the watcher.
#include "platform/win32/profile/RegistryWatcher.h"

#include <gtest/gtest.h>

#include "tests/win32/Win32Fixtures.h"

namespace murello::win32 {
namespace {

using testing::Pump;

TEST(RegistryWatcher, ABurstOfChangesBelowTheKeyIsReportedOnceOnThisThread) {
    testing::TestKey key;
    const std::wstring path = key.Path() + L"\\App";
    const DWORD thread = GetCurrentThreadId();
    int reports = 0;
    bool onThisThread = true;
    RegistryWatcher watcher(
        path,
        [&] {
            ++reports;
            onThisThread = onThisThread && GetCurrentThreadId() == thread;
        },
        200);
    Pump(300);
    EXPECT_EQ(reports, 0);  // nothing changed yet

    HKEY section = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (path + L"\\Settings").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &section, nullptr),
              ERROR_SUCCESS);
    const UniqueKey owned(section);
    for (DWORD minute = 1; minute <= 5; ++minute) {
        RegSetValueExW(section, L"Minute", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minute),
                       sizeof minute);
    }
    Pump(1500);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(onThisThread);

    const DWORD again = 7;
    RegSetValueExW(section, L"Minute", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&again), sizeof again);
    Pump(1500);
    EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace murello::win32

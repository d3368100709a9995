#include "platform/win32/profile/RegistryWatcher.h"

namespace murello::win32 {

namespace {

constexpr wchar_t kWatcherClass[] = L"MurelloRegistryWatcher";
constexpr UINT kWmRegistryChanged = WM_APP + 3;

}  // namespace

RegistryWatcher::RegistryWatcher(const std::wstring& keyPath, std::function<void()> changed, DWORD settleMs)
    : changed_(std::move(changed)),
      settleMs_(settleMs),
      window_(kWatcherClass, [this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
          if (message != kWmRegistryChanged) {
              return std::nullopt;
          }
          if (changed_) {
              changed_();
          }
          return 0;
      }) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_NOTIFY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    key_.reset(key);
    changeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (window_.Handle() == nullptr || changeEvent_ == nullptr || stopEvent_ == nullptr) {
        return;
    }
    try {
        thread_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread: nothing is watched; the settings still change through Properties.
    }
}

RegistryWatcher::~RegistryWatcher() {
    if (thread_.joinable()) {
        SetEvent(stopEvent_);
        thread_.join();
    }
    for (HANDLE event : {changeEvent_, stopEvent_}) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
}

void RegistryWatcher::Watch() {
    const HANDLE events[2] = {stopEvent_, changeEvent_};
    // A notification is good for one change, so it is asked for again after each.
    const auto arm = [this] {
        return RegNotifyChangeKeyValue(key_.get(), TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                       changeEvent_, TRUE) == ERROR_SUCCESS;
    };
    if (!arm()) {
        return;
    }
    for (;;) {
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            return;  // stopped (or the wait failed)
        }
        // Settled: changes that follow within settleMs_ of each other (a .reg file writes many values)
        // make one report.
        for (;;) {
            if (!arm()) {
                return;
            }
            const DWORD waited = WaitForMultipleObjects(2, events, FALSE, settleMs_);
            if (waited == WAIT_TIMEOUT) {
                break;  // quiet; the watch stays armed for the next change
            }
            if (waited != WAIT_OBJECT_0 + 1) {
                return;
            }
        }
        PostMessageW(window_.Handle(), kWmRegistryChanged, 0, 0);
    }
}

}  // namespace murello::win32

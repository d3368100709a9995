#include "platform/win32/profile/RegistryWatcher.h"

namespace murello::win32 {

namespace {

constexpr wchar_t kWatcherClass[] = L"MurelloRegistryWatcher";
constexpr UINT kWmRegistryChanged = WM_APP + 3;

}  // namespace

RegistryWatcher::RegistryWatcher(const std::wstring& keyPath, std::function<void()> changed, DWORD settleMs)
    : changed_(std::move(changed)), settleMs_(settleMs) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_NOTIFY, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    key_.reset(key);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWatcherClass;
    class_ = RegisterClassW(&windowClass);
    window_.reset(CreateWindowExW(0, kWatcherClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this));
    changeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!window_ || changeEvent_ == nullptr || stopEvent_ == nullptr) {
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
    window_.reset();
    if (class_ != 0) {
        UnregisterClassW(kWatcherClass, GetModuleHandleW(nullptr));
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
        PostMessageW(window_.get(), kWmRegistryChanged, 0, 0);
    }
}

LRESULT CALLBACK RegistryWatcher::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<RegistryWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kWmRegistryChanged && self != nullptr) {
        if (self->changed_) {
            self->changed_();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace murello::win32

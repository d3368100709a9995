/*
 * Makes one message-only window of its own class and passes that window's messages to the handler.
 * The object's address travels through CreateWindowExW into the window's user data, where the
 * static procedure finds it again. DestroyWindow works only on the creating thread, so the object
 * is destroyed there too.
 */
#include "platform/win32/base/MessageWindow.h"

namespace murello::win32 {

MessageWindow::MessageWindow(const wchar_t* className, Handler handler)
    : className_(className), handler_(std::move(handler)) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className_;
    class_ = RegisterClassW(&windowClass);
    window_.reset(CreateWindowExW(0, className_, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this));
}

MessageWindow::~MessageWindow() {
    // The window goes first, because a class that still has a window cannot be unregistered.
    window_.reset();
    if (class_ != 0) {
        UnregisterClassW(className_, GetModuleHandleW(nullptr));
    }
}

LRESULT CALLBACK MessageWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before this one find a null pointer and get the default processing.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && self->handler_) {
        if (const std::optional<LRESULT> result = self->handler_(message, wParam, lParam)) {
            return *result;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace murello::win32

#pragma once
// A message-only window of a class of its own: a place on the creating thread where other threads and
// processes can send or post, its messages handed to handler (nullopt: the default processing).
#include <functional>
#include <optional>

#include "platform/win32/base/Handles.h"

namespace murello::win32 {

class MessageWindow {
  public:
    using Handler = std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)>;

    MessageWindow(const wchar_t* className, Handler handler);
    ~MessageWindow();
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;

    // Null when the window could not be made.
    HWND Handle() const { return window_.get(); }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const wchar_t* className_;
    Handler handler_;
    ATOM class_ = 0;
    UniqueWindow window_;
};

}  // namespace murello::win32

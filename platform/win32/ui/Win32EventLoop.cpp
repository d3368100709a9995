/*
 * Pumps the calling thread's messages to their window procedures until WM_QUIT.
 */
#include "platform/win32/ui/Win32EventLoop.h"

namespace murello::win32 {

int Win32EventLoop::Run() {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        // GetMessageW failed, so there is no new message to dispatch.
        if (got == -1) {
            return 1;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace murello::win32

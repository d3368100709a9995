/*
 * Lowers the priority of the thread that calls it, not of the process.
 */
#include "platform/win32/base/Win32ThreadControl.h"

#include "platform/win32/base/Windows.h"

namespace murello::win32 {

void Win32ThreadControl::SetLowestPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

}  // namespace murello::win32

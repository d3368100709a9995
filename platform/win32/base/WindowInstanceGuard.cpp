#include "platform/win32/base/WindowInstanceGuard.h"

#include "platform/win32/base/Windows.h"

namespace murello::win32 {

// FindWindowW compares the whole title, letter case aside.
WindowInstanceGuard::WindowInstanceGuard() : found_(FindWindowW(nullptr, kFrameTitle) != nullptr) {}

}  // namespace murello::win32

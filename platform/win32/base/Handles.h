#pragma once
// Owning handles for what must be released: kernel objects, registry keys, icons, menus, windows,
// brushes, bitmaps, memory device contexts, COM interfaces, task memory.
#include "platform/win32/base/Windows.h"

#include <memory>
#include <type_traits>

namespace murello::win32 {

// Kernel objects (files, events); INVALID_HANDLE_VALUE is taken as none.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;
inline UniqueHandle OwnHandle(HANDLE handle) {
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct IconDestroyer {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroyer>;

struct MenuDestroyer {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct BrushDeleter {
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// A memory device context of our own.
struct DcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

// A COM interface, released once: the one owner of them here.
struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using UniqueCom = std::unique_ptr<T, ComReleaser>;

// A new object of the class, through its interface T; null when COM makes none.
template <typename T>
UniqueCom<T> CreateCom(REFCLSID objectClass, DWORD context = CLSCTX_INPROC_SERVER) {
    void* made = nullptr;
    if (FAILED(CoCreateInstance(objectClass, nullptr, context, __uuidof(T), &made))) {
        return nullptr;
    }
    return UniqueCom<T>(static_cast<T*>(made));
}

// The object's interface T; null when it has none.
template <typename T>
UniqueCom<T> QueryCom(IUnknown* object) {
    void* found = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(__uuidof(T), &found))) {
        return nullptr;
    }
    return UniqueCom<T>(static_cast<T*>(found));
}

struct TaskMemFree {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};
template <typename T>
using UniqueTaskMem = std::unique_ptr<T, TaskMemFree>;

// Icon 128 of the program at the given size, owned by the caller.
inline UniqueIcon LoadMainIcon(HINSTANCE instance, int resourceId, int width, int height) {
    return UniqueIcon(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
}

}  // namespace murello::win32

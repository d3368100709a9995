// The end-to-end tests' hands inside the Wine prefix: finds the program's windows, posts and sends
// messages, fills and clicks dialog controls, reads texts, reads and writes the registry, makes and
// reads shell links, and plays the stand-ins (a foreign "Hide" window, an anchor that keeps the
// desktop alive, a URL handler that logs what the shell hands it).
//
// One command per run: `Driver.exe <command> <arguments...>`. Results go to stdout as UTF-8 lines;
// exit status 0 on success, 1 when the check or the wait failed (a line on stderr says why), 2 on a
// usage error. Every wait polls with a deadline, so a test never sleeps and hopes.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
// windows.h first: the shell headers need its types.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace {

// Turns one command line into one Win32 action or check. main splits the line, Run picks the
// branch by name and argument count, and the helper's return value becomes the exit status. Text
// stays in UTF-16 inside and becomes UTF-8 on its way out. The waiting commands share WaitUntil;
// the registry commands share SplitKey and Key, and the wallpaper watch and the soak follow the
// program's progress through ReadValue. Windows are looked up afresh in every run, so nothing is
// remembered from one command to the next.
std::string Utf8(const std::wstring& w) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (w.empty()) {
        return {};
    }
    // The first call measures, the second fills. With the length given, no closing zero is counted
    // and zeros inside the text survive.
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

void Out(const std::wstring& line) {
    const std::string s = Utf8(line) + "\n";
    std::fwrite(s.data(), 1, s.size(), stdout);
    // A pipe is buffered in blocks; without the flush, a test following a long command such as
    // watch-wallpaper would see its lines late.
    std::fflush(stdout);
}

// Returns 1 so that a caller can print the reason and leave in one statement.
int Fail(const std::wstring& why) {
    const std::string s = "driver: " + Utf8(why) + "\n";
    std::fwrite(s.data(), 1, s.size(), stderr);
    return 1;
}

// Base 0 takes the base from the prefix: 0x111 is 273, 010 is 8 and 10 is 10. Text without leading
// digits gives 0, and 1.5 gives 1, so waits given on the command line are in whole seconds.
long long Number(const std::wstring& text) {
    return std::wcstoll(text.c_str(), nullptr, 0);
}

// Polls `ready` every 20 ms until it holds or `seconds` have passed.
bool WaitUntil(double seconds, const std::function<bool()>& ready) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000.0);
    for (;;) {
        // Asked before the deadline is looked at, so a wait of 0 seconds still checks once. The
        // total can run over by one sleep and the time the check itself takes.
        if (ready()) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(20);
    }
}

std::wstring WindowText(HWND w) {
    // WM_GETTEXT is marshalled across processes; GetWindowText would not ask another process's window.
    wchar_t buf[4096] = {};
    DWORD_PTR got = 0;
    // A window that hangs costs at most about 5 seconds here; the zeroed buffer then gives empty
    // text. The size includes the closing zero, so up to 4095 characters come back.
    SendMessageTimeoutW(w, WM_GETTEXT, static_cast<WPARAM>(std::size(buf)), reinterpret_cast<LPARAM>(buf),
                        SMTO_ABORTIFHUNG, 5000, &got);
    return buf;
}

// Gives empty text when the window has gone, which then matches no class name searched for.
std::wstring ClassOf(HWND w) {
    wchar_t buf[256] = {};
    GetClassNameW(w, buf, static_cast<int>(std::size(buf)));
    return buf;
}

// A visible top-level dialog (class #32770) with exactly this caption: the program's dialogs and
// message boxes. The prefix is private to one test, so the caption is enough.
HWND FindDialog(const std::wstring& caption) {
    struct Search {
        const std::wstring* caption;
        HWND found;
    } search{&caption, nullptr};
    // EnumWindows takes a plain function, so the caption and the result travel through the LPARAM
    // as a pointer to search. That is valid because the enumeration ends before this function
    // returns.
    struct Visit {
        static BOOL CALLBACK Each(HWND w, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            // The order matters: the text is asked last, because it sends a message that may wait
            // on another process, while the first two tests send none.
            if (IsWindowVisible(w) && ClassOf(w) == L"#32770" && WindowText(w) == *s->caption) {
                s->found = w;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        }
    };
    EnumWindows(&Visit::Each, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Finds a control by its dialog's caption and its id. An id of 0, or one that is no number, means
// the dialog itself. Null stands for a missing dialog as well as a missing control.
HWND Control(const std::wstring& caption, const std::wstring& id, HWND* dialog = nullptr) {
    HWND d = FindDialog(caption);
    if (dialog != nullptr) {
        *dialog = d;
    }
    if (d == nullptr) {
        return nullptr;
    }
    const long long n = Number(id);
    return n == 0 ? d : GetDlgItem(d, static_cast<int>(n));
}

// --- registry --------------------------------------------------------------------------------------

bool SplitKey(const std::wstring& path, HKEY& root, std::wstring& sub) {
    // HKCU\Software\X gives the current user's root and Software\X. Without a backslash the whole
    // text is the root's name and the rest stays empty, which names the root itself. Root names
    // are compared with their letter case.
    const auto slash = path.find(L'\\');
    const std::wstring head = path.substr(0, slash);
    sub = slash == std::wstring::npos ? L"" : path.substr(slash + 1);
    if (head == L"HKCU" || head == L"HKEY_CURRENT_USER") {
        root = HKEY_CURRENT_USER;
    } else if (head == L"HKCR" || head == L"HKEY_CLASSES_ROOT") {
        root = HKEY_CLASSES_ROOT;
    } else if (head == L"HKLM" || head == L"HKEY_LOCAL_MACHINE") {
        root = HKEY_LOCAL_MACHINE;
    } else {
        return false;
    }
    return true;
}

// Owns one opened key and closes it on every way out of a function. Copying is barred because two
// owners would close the same handle twice.
class Key {
  public:
    explicit Key(HKEY k = nullptr) : key_(k) {}
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    // For the open or create call to fill. Use it on an empty Key: a handle already held would be
    // overwritten without being closed.
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_;
};

// "REG_SZ <text>", "REG_DWORD <decimal>", or "REG_<type number> <hex bytes>"; empty when missing.
std::wstring ReadValue(const std::wstring& path, const std::wstring& name) {
    HKEY root = nullptr;
    std::wstring sub;
    if (!SplitKey(path, root, sub)) {
        return {};
    }
    Key key;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
        return {};
    }
    DWORD type = 0;
    DWORD size = 0;
    // Asks for the size alone, so the buffer can be made to fit.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return {};
    }
    // Registry text need not end in a zero. The two extra zero bytes close it: 6 bytes of abc
    // without an end become 8 with one.
    std::vector<BYTE> data(size + 2, 0);
    // If the value grew since it was measured, this fails and the answer is empty; a polling
    // caller simply looks again.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    // The type goes in front even when the text is empty, so an empty value reads as "REG_SZ " and
    // can be told from a missing one.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        return std::wstring(type == REG_SZ ? L"REG_SZ " : L"REG_EXPAND_SZ ") +
               reinterpret_cast<const wchar_t*>(data.data());
    }
    // A number of any other length goes out as raw bytes, so a value of the wrong size stays
    // visible: type 4 with the bytes 0a 00 reads "REG_4 0a00".
    if (type == REG_DWORD && size == 4) {
        DWORD v = 0;
        std::memcpy(&v, data.data(), 4);
        return L"REG_DWORD " + std::to_wstring(v);
    }
    std::wstring hex = L"REG_" + std::to_wstring(type) + L" ";
    for (DWORD i = 0; i < size; ++i) {
        wchar_t b[4];
        // Two digits and the zero fit the four characters.
        std::swprintf(b, 4, L"%02x", data[i]);
        hex += b;
    }
    return hex;
}

// The names of a key's values with their types ("NAME TYPE", in the key's order); fails when the key
// does not exist.
int ListValues(const std::wstring& path) {
    HKEY root = nullptr;
    std::wstring sub;
    if (!SplitKey(path, root, sub)) {
        return Fail(L"unknown root in " + path);
    }
    Key key;
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
        return Fail(L"no key " + path);
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The capacity goes in and the name's length comes out, so it has to be set again for
        // every value.
        DWORD length = static_cast<DWORD>(std::size(name));
        DWORD type = 0;
        if (RegEnumValueW(key.Get(), i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        // Other types go out by number, for example REG_3 for binary data.
        Out(std::wstring(name) + L" " +
            (type == REG_SZ      ? L"REG_SZ"
             : type == REG_DWORD ? L"REG_DWORD"
                                 : L"REG_" + std::to_wstring(type)));
    }
    return 0;
}

// Reads pairs of digits: 0a00ff gives the three bytes 0a, 00 and ff. A single digit left at the
// end is dropped, and empty text gives no bytes.
std::vector<BYTE> HexBytes(const std::wstring& hex) {
    std::vector<BYTE> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<BYTE>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return out;
}

int RegSet(const std::wstring& path, const std::wstring& name, const std::wstring& type,
           const std::wstring& value) {
    HKEY root = nullptr;
    std::wstring sub;
    if (!SplitKey(path, root, sub)) {
        return Fail(L"unknown root in " + path);
    }
    Key key;
    // Creates the key with its missing parents, or opens the one that is there, so a test can set
    // a value before the program has ever run.
    if (RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr) !=
        ERROR_SUCCESS) {
        return Fail(L"cannot create " + path);
    }
    LSTATUS st = ERROR_INVALID_PARAMETER;
    if (type == L"REG_SZ") {
        // The size counts the closing zero: the text 10 is 3 units, 6 bytes.
        st = RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    } else if (type == L"REG_DWORD") {
        // Passes through a wider signed number, so -1 becomes 0xFFFFFFFF and 0x forms work too.
        const auto v = static_cast<DWORD>(Number(value));
        st = RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    } else {
        // REG_<number> with hex bytes: any type and byte count, for the wrong-type cases.
        const auto t = static_cast<DWORD>(Number(type.substr(4)));
        // The same digits that ReadValue prints for such types, so a value it has shown can be
        // written back.
        const std::vector<BYTE> bytes = HexBytes(value);
        st = RegSetValueExW(key.Get(), name.c_str(), 0, t, bytes.data(), static_cast<DWORD>(bytes.size()));
    }
    return st == ERROR_SUCCESS ? 0 : Fail(L"cannot write " + name);
}

// Without a name the whole key goes, with everything below it; with a name, that one value. What
// is already missing counts as deleted, so a test may clean up without knowing what exists.
int RegDelete(const std::wstring& path, const std::wstring* name) {
    HKEY root = nullptr;
    std::wstring sub;
    if (!SplitKey(path, root, sub)) {
        return Fail(L"unknown root in " + path);
    }
    if (name == nullptr) {
        const LSTATUS st = RegDeleteTreeW(root, sub.c_str());
        return st == ERROR_SUCCESS || st == ERROR_FILE_NOT_FOUND ? 0 : Fail(L"cannot delete " + path);
    }
    Key key;
    // A key that cannot be opened is taken as having nothing to delete.
    if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_WRITE, key.Out()) != ERROR_SUCCESS) {
        return 0;
    }
    RegDeleteValueW(key.Get(), name->c_str());
    return 0;
}

// Cuts after the last separator of either kind. It works on ReadValue's form too: "REG_SZ
// C:\a\b.bmp" gives b.bmp, because the type stands before the first separator. Text with no
// separator comes back whole.
std::wstring FileNameOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Polls the desktop's wallpaper value and prints each new one with the two values written beside it,
// until every expected file name (compared without letter case) has been on show. With a folder to
// copy to, each new bitmap is copied there at once (the next picture deletes it).
int WatchWallpaper(double seconds, const std::wstring& copyTo, const std::vector<std::wstring>& expected) {
    const std::wstring desktop = L"HKCU\\Control Panel\\desktop";
    // A mark stays set once its name was on show, so the pictures may come in any order and need
    // not be there together at the end.
    std::vector<bool> seen(expected.size(), false);
    std::wstring last;
    bool first = true;
    const bool ok = WaitUntil(seconds, [&] {
        const std::wstring now = ReadValue(desktop, L"Wallpaper");
        // The flag makes the first look count even when the value is missing: last starts empty
        // too, and without it that state would not be printed.
        if (first || now != last) {
            first = false;
            last = now;
            Out(now + L" | style=" + ReadValue(desktop, L"WallpaperStyle") + L" | tile=" +
                ReadValue(desktop, L"TileWallpaper"));
            const std::wstring name = FileNameOf(now);
            // Seven is the length of "REG_SZ "; nothing is copied when the value is of another
            // type or names no file.
            if (!copyTo.empty() && now.rfind(L"REG_SZ ", 0) == 0 && now.size() > 7) {
                CopyFileW(now.substr(7).c_str(), (copyTo + L"\\" + name).c_str(), FALSE);
            }
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // No break here: a name expected twice is marked in both places by one picture.
                if (CompareStringOrdinal(name.c_str(), -1, expected[i].c_str(), -1, TRUE) == CSTR_EQUAL) {
                    seen[i] = true;
                }
            }
        }
        // Every mark has to be set. The answer is worked out on each poll, but the marks change
        // when a new value appears.
        for (const bool s : seen) {
            if (!s) {
                return false;
            }
        }
        return true;
    });
    if (!ok) {
        std::wstring missing;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (!seen[i]) {
                missing += L" " + expected[i];
            }
        }
        return Fail(L"never on show:" + missing);
    }
    return 0;
}

// --- shell links -----------------------------------------------------------------------------------

class ComScope {
  public:
    // A repeated initialisation also counts as success and must be balanced. A failed one must not
    // be, so the result is kept for the destructor.
    ComScope() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (ok_) {
            CoUninitialize();
        }
    }

  private:
    bool ok_;
};

// Holds one COM reference and releases it at the end of the scope. It adds none of its own: the
// calls that fill it hand over a reference already counted.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }
    // Meant for an empty pointer, once; a second use would lose the first reference.
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

  private:
    T* p_ = nullptr;
};

int MakeLink(const std::wstring& lnk, const std::wstring& target) {
    // Declared before the pointers so that it is destroyed after them: the interfaces have to be
    // released while COM is still up.
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Out())))) {
        return Fail(L"no shell link object");
    }
    link->SetPath(target.c_str());
    ComPtr<IPersistFile> file;
    // Save is reached once the file interface is there, since the left side of the test is decided
    // first. The link object holds the target; this second interface writes it to disk.
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
        FAILED(file->Save(lnk.c_str(), TRUE))) {
        return Fail(L"cannot save " + lnk);
    }
    return 0;
}

// Prints the target as the link file stores it. The shell is not asked to search for a moved file,
// so a link to a target that does not exist can be read as well.
int ResolveLink(const std::wstring& lnk) {
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Out())))) {
        return Fail(L"no shell link object");
    }
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Out()))) ||
        FAILED(file->Load(lnk.c_str(), STGM_READ))) {
        return Fail(L"cannot load " + lnk);
    }
    wchar_t path[MAX_PATH] = {};
    // The call can succeed and still give no path, for a link that points at something other than
    // a file, so the first character is looked at too.
    if (FAILED(link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)) || path[0] == 0) {
        return Fail(L"no target in " + lnk);
    }
    Out(path);
    return 0;
}

// --- stand-ins -------------------------------------------------------------------------------------

// A hidden top-level window titled "Hide" (as the program makes it), alive for `seconds` (0: until
// WM_CLOSE). As the anchor it keeps the prefix's desktop and wineserver up between program runs.
int HideWindow(const std::wstring& title, double seconds) {
    struct Proc {
        static LRESULT CALLBACK Window(HWND w, UINT m, WPARAM wp, LPARAM lp) {
            // Ends the message loop instead of letting the default handling destroy the window;
            // the destruction follows after the loop.
            if (m == WM_CLOSE) {
                PostQuitMessage(0);
                return 0;
            }
            return DefWindowProcW(w, m, wp, lp);
        }
        // Runs from DispatchMessageW on this same thread, so the quit message reaches the loop
        // that is waiting.
        static void CALLBACK Timer(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc::Window;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MurelloE2eStandIn";
    RegisterClassW(&wc);
    // Without WS_VISIBLE the window stays hidden, yet it is a top-level window that a search by
    // title finds.
    HWND w = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_BORDER, 0, 0, 300, 60, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (w == nullptr) {
        return Fail(L"cannot create the window");
    }
    if (seconds > 0) {
        SetTimer(w, 1, static_cast<UINT>(seconds * 1000.0), &Proc::Timer);
    }
    MSG msg;
    // GetMessageW gives 0 on the quit message and -1 on an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    DestroyWindow(w);
    return 0;
}

// Whether the shortcut MODS (MOD_* flags) + VK can be had now: "free" or "taken". Taken for a moment
// and let go at once.
int HotKeyFree(UINT modifiers, UINT key) {
    if (RegisterHotKey(nullptr, 0x7000, modifiers, key)) {
        UnregisterHotKey(nullptr, 0x7000);
        Out(L"free");
    } else {
        Out(L"taken");
    }
    return 0;
}

// Holds the shortcut MODS + VK, as another program would, until the process is ended; prints "held".
int HoldHotKey(UINT modifiers, UINT key) {
    if (!RegisterHotKey(nullptr, 0x7001, modifiers, key)) {
        return Fail(L"the shortcut is taken already");
    }
    Out(L"held");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    return 0;
}

// A tray icon of one flat colour (magenta, easy to find on the taskbar) with the program's uID and
// callback message, on a hidden window of the given title; each callback's mouse message is
// appended to the log as a decimal line. Ends on WM_CLOSE.
struct TrayStandIn {
    // A window procedure gets no argument of ours, so the file name is kept here. It is borrowed
    // from TrayIcon's parameter, which lives until the message loop is over.
    static inline const wchar_t* log = nullptr;
    static LRESULT CALLBACK Window(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        // Has to stay equal to uCallbackMessage in TrayIcon. The first number logged is the icon's
        // id, the second the mouse message: pressing the left button gives "130 513".
        if (m == 10001) {
            // Opened and closed for every message, so a test reading the log sees a line as soon
            // as it was written.
            if (FILE* f = _wfopen(log, L"ab")) {
                std::fprintf(f, "%u %u\n", static_cast<unsigned>(wp), static_cast<unsigned>(lp));
                std::fclose(f);
            }
            return 1;
        }
        if (m == WM_CLOSE) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    }
};

int TrayIcon(const std::wstring& title, const std::wstring& logFile) {
    // Set before the window exists, because the window procedure reads it.
    TrayStandIn::log = logFile.c_str();
    WNDCLASSW wc{};
    wc.lpfnWndProc = &TrayStandIn::Window;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MurelloE2eTray";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_BORDER, 0, 0, 300, 60, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (w == nullptr) {
        return Fail(L"cannot create the window");
    }
    std::vector<DWORD> pixels(16 * 16, 0x00ff00ffu);
    // One bit per pixel, 32 bytes in all. A zero bit means the pixel is drawn, so the icon is a
    // full square.
    std::vector<BYTE> mask(16 * 16 / 8, 0);
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, pixels.data());
    HBITMAP andMask = CreateBitmap(16, 16, 1, 1, mask.data());
    // TRUE makes it an icon rather than a cursor; the two zeros are a hot spot that icons do not
    // use.
    ICONINFO ii{TRUE, 0, 0, andMask, colour};
    // The icon gets copies of the bitmaps, so both originals are still this function's to delete
    // at the end.
    HICON icon = CreateIconIndirect(&ii);
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = 130;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = 10001;
    nid.hIcon = icon;
    wcscpy_s(nid.szTip, L"stand-in");
    if (!Shell_NotifyIconW(NIM_ADD, &nid)) {
        return Fail(L"Shell_NotifyIcon failed");
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
    // Taken off while its window still exists; otherwise a dead icon could stay on the taskbar for
    // a while.
    Shell_NotifyIconW(NIM_DELETE, &nid);
    DestroyIcon(icon);
    DeleteObject(colour);
    DeleteObject(andMask);
    DestroyWindow(w);
    return 0;
}

// Appends, so that several runs started by the shell gather in one log, a line for each URL.
int LogUrl(const std::wstring& logFile, const std::wstring& url) {
    FILE* f = _wfopen(logFile.c_str(), L"ab");
    if (f == nullptr) {
        return Fail(L"cannot open " + logFile);
    }
    const std::string line = Utf8(url) + "\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
    return 0;
}

BOOL CALLBACK PrintWindow(HWND w, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // Wide enough for the fixed part: a 16-digit handle, a 10-digit process id and the labels come
    // to 38 characters. The class and the caption are of any length, so they are joined outside.
    wchar_t line[64];
    std::swprintf(line, 64, L"%p pid=%lu vis=%d ", static_cast<void*>(w), pid, IsWindowVisible(w) ? 1 : 0);
    Out(line + ClassOf(w) + L" \"" + WindowText(w) + L"\"");
    // TRUE goes on to the next window.
    return TRUE;
}

int ListWindows() {
    EnumWindows(&PrintWindow, 0);
    return 0;
}

// Texts of a dialog's static controls: what a message box says.
int Statics(const std::wstring& caption, double seconds) {
    HWND d = nullptr;
    // The search leaves the window in d, so the loop below works on the dialog that ended the
    // wait.
    if (!WaitUntil(seconds, [&] { return (d = FindDialog(caption)) != nullptr; })) {
        return Fail(L"no dialog \"" + caption + L"\"");
    }
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (ClassOf(c) == L"Static") {
            const std::wstring t = WindowText(c);
            // A message box's icon is a static control as well, but has no text.
            if (!t.empty()) {
                Out(t);
            }
        }
    }
    return 0;
}

// The size of each picture a dialog shows (SS_BITMAP statics, which take their bitmap's size; the bitmap
// itself is the other process's): "<width>x<height>" a line.
int Pictures(const std::wstring& caption) {
    HWND d = FindDialog(caption);
    if (d == nullptr) {
        return Fail(L"no dialog \"" + caption + L"\"");
    }
    for (HWND c = GetWindow(d, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) {
            continue;
        }
        RECT box{};  // its edge drawn over the picture's own border
        GetWindowRect(c, &box);
        Out(std::to_wstring(box.right - box.left) + L"x" + std::to_wstring(box.bottom - box.top));
    }
    return 0;
}

// The focused control of a dialog and its selection: "<id> <start> <end> <length of its text>".
int Focus(const std::wstring& caption) {
    HWND d = FindDialog(caption);
    if (d == nullptr) {
        return Fail(L"no dialog \"" + caption + L"\"");
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // The focus belongs to the thread that owns the dialog. GetFocus would answer for the driver's
    // own thread, so the dialog's thread is asked.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(d, nullptr), &info) || info.hwndFocus == nullptr) {
        return Fail(L"no focus");
    }
    DWORD_PTR sel = 0;
    // With both pointers left at 0, the selection comes back packed in the result: 0x00050002 is
    // start 2, end 5. Offsets above 65535 do not fit this form.
    SendMessageTimeoutW(info.hwndFocus, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &sel);
    Out(std::to_wstring(GetDlgCtrlID(info.hwndFocus)) + L" " + std::to_wstring(LOWORD(sel)) + L" " +
        std::to_wstring(HIWORD(sel)) + L" " + std::to_wstring(WindowText(info.hwndFocus).size()));
    return 0;
}

// The screen rectangle of the first visible top-level window of a class: "left top right bottom".
int RectOf(const std::wstring& className) {
    struct Search {
        const std::wstring* name;
        HWND found;
        static BOOL CALLBACK Each(HWND w, LPARAM p) {
            auto* s = reinterpret_cast<Search*>(p);
            // A class can have hidden windows too; those are passed over, and the first visible
            // one ends the search.
            if (IsWindowVisible(w) && ClassOf(w) == *s->name) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        }
    } search{&className, nullptr};
    EnumWindows(&Search::Each, reinterpret_cast<LPARAM>(&search));
    RECT r{};
    // The window may close between being found and being measured, so both are checked.
    if (search.found == nullptr || !GetWindowRect(search.found, &r)) {
        return Fail(L"no visible window of class " + className);
    }
    Out(std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right) + L" " +
        std::to_wstring(r.bottom));
    return 0;
}

// The program's own counters as Windows keeps them (GetProcessHandleCount, GetGuiResources); where they
// give nothing (Wine answers 0 to both), what they would count is counted directly: the process's
// entries in the system's handle list, and the used entries of its GDI handle table (the one its
// process block names).
struct Counters {
    // Zero doubles as "no answer" in Count, which then turns to the direct counting.
    DWORD handles = 0, gdi = 0, user = 0;
};

using QuerySystemFn = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);
using QueryProcessFn = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

// Fetches the list of all handles in the system and counts the entries that carry this process id.
// Gives 0 when the list cannot be had.
DWORD HandlesInSystemList(DWORD pid) {
    static const auto query = reinterpret_cast<QuerySystemFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    struct Entry {
        ULONG pid;
        BYTE type;
        BYTE flags;
        USHORT handle;
        void* object;
        ULONG access;
    };
    if (query == nullptr) {
        return 0;
    }
    std::vector<unsigned char> buffer(1 << 20);
    ULONG needed = 0;
    LONG status = 0;
    // The size needed changes while other processes run, so the buffer doubles from 1 MiB until
    // the list fits. After eight doublings it is 256 MiB; if that is still too small the loop
    // stops and the status test below gives 0.
    while ((status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()),
                           &needed)) == static_cast<LONG>(0xC0000004) /* length mismatch */
           && buffer.size() < (1u << 28)) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return 0;
    }
    ULONG count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    const std::size_t first = sizeof(void*);  // the count, padded to the entries' alignment
    DWORD mine = 0;
    // Bounded by the count and by the buffer, so a count larger than the data does not lead past
    // the end.
    for (ULONG i = 0; i < count && first + (i + 1) * sizeof(Entry) <= buffer.size(); ++i) {
        Entry e;
        // Copied out, because a byte buffer makes no promise about the alignment of an entry.
        std::memcpy(&e, buffer.data() + first + i * sizeof(Entry), sizeof e);
        mine += e.pid == pid ? 1 : 0;
    }
    return mine;
}

// Counts the used entries of the other process's GDI table. The handle must allow both querying
// and reading memory, as the one opened in Soak does; whatever step fails, the answer is 0.
DWORD GdiTableEntries(HANDLE process) {
    static const auto query = reinterpret_cast<QueryProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    struct BasicInformation {
        LONG exitStatus;
        void* peb;
        ULONG_PTR affinity;
        LONG priority;
        ULONG_PTR pid;
        ULONG_PTR parent;
    } info{};
    if (query == nullptr ||
        query(process, 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) != 0) {
        return 0;
    }
    // The process block's GdiSharedHandleTable.
    const std::size_t tableField = sizeof(void*) == 8 ? 0xf8 : 0x94;
    void* table = nullptr;
    SIZE_T got = 0;
    // The address is valid in the other process, not here, so it is read across. Field offset and
    // pointer size are those of the driver, which therefore has to be built for the same pointer
    // width as the program.
    if (!ReadProcessMemory(process, static_cast<char*>(info.peb) + tableField, &table, sizeof table, &got) ||
        table == nullptr) {
        return 0;
    }
    // Entries of 8 + 4 + 2 + 1 + 1 + 8 bytes (the object, owner, unique, type, flags, user pointer) on
    // either machine; a used one has a type. Handles are handed out from the start of the table.
    constexpr std::size_t kEntry = 24;
    // 24 * 16384 = 393216 bytes are read in one go.
    constexpr std::size_t kEntries = 16384;
    std::vector<unsigned char> entries(kEntry * kEntries);
    if (!ReadProcessMemory(process, table, entries.data(), entries.size(), &got)) {
        return 0;
    }
    DWORD used = 0;
    for (std::size_t i = 0; i < got / kEntry; ++i) {
        // The type stands after the 8 + 4 + 2 bytes before it, at offset 14.
        used += entries[i * kEntry + 14] != 0 ? 1 : 0;
    }
    return used;
}

// Each counter falls back by itself when Windows gives 0. USER objects have no second source, so
// that number can stay 0.
Counters Count(HANDLE process, DWORD pid) {
    Counters c;
    GetProcessHandleCount(process, &c.handles);
    c.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    c.user = GetGuiResources(process, GR_USEROBJECTS);
    if (c.handles == 0) {
        c.handles = HandlesInSystemList(pid);
    }
    if (c.gdi == 0) {
        c.gdi = GdiTableEntries(process);
    }
    return c;
}

// A soak: `changes` times Next (the tray menu's command) to the window titled `title`, each awaited as
// a new value of the desktop's wallpaper (up to `seconds`). After every change the program's own
// counters are read: its kernel handles, GDI and USER objects. Prints one line per window of `window`
// changes with the lowest and the highest of each in it, then the first window's lowest against the
// last's: a reading may fall while a change is still being finished (a worker's handles, a bitmap's
// device context), but a leak raises what is left between changes.
int Soak(const std::wstring& title, long long changes, long long window, double seconds) {
    HWND frame = FindWindowW(nullptr, title.c_str());
    DWORD pid = 0;
    if (frame == nullptr || GetWindowThreadProcessId(frame, &pid) == 0) {
        return Fail(L"no window " + title);
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
        return Fail(L"the program's process cannot be opened");
    }
    struct Range {
        DWORD low = MAXDWORD, high = 0;
        void Add(DWORD v) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        std::wstring Text() const { return std::to_wstring(low) + L"-" + std::to_wstring(high); }
    };
    struct Window {
        Range handles, gdi, user;
    };
    std::vector<Window> windows;
    const std::wstring desktop = L"HKCU\\Control Panel\\desktop";
    std::wstring last = ReadValue(desktop, L"Wallpaper");
    const ULONGLONG started = GetTickCount64();
    int status = 0;
    for (long long n = 0; n < changes; ++n) {
        PostMessageW(frame, WM_COMMAND, 32777 /* ID_NEXT_PICTURE */, 0);
        std::wstring now;
        if (!WaitUntil(seconds, [&] {
                now = ReadValue(desktop, L"Wallpaper");
                return now != last;
            })) {
            status = Fail(L"no new wallpaper after change " + std::to_wstring(n));
            break;
        }
        last = now;
        const Counters c = Count(process, pid);
        if (n % window == 0) {
            windows.emplace_back();
        }
        Window& w = windows.back();
        w.handles.Add(c.handles);
        w.gdi.Add(c.gdi);
        w.user.Add(c.user);
    }
    const ULONGLONG took = GetTickCount64() - started;
    CloseHandle(process);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        Out(L"window " + std::to_wstring(i + 1) + L": handles " + windows[i].handles.Text() + L" gdi " +
            windows[i].gdi.Text() + L" user " + windows[i].user.Text());
    }
    if (!windows.empty()) {
        const Window& a = windows.front();
        const Window& b = windows.back();
        Out(L"changes " + std::to_wstring(status == 0 ? changes : 0) + L" in " + std::to_wstring(took) +
            L" ms; lowest first/last: handles " + std::to_wstring(a.handles.low) + L"/" +
            std::to_wstring(b.handles.low) + L" gdi " + std::to_wstring(a.gdi.low) + L"/" +
            std::to_wstring(b.gdi.low) + L" user " + std::to_wstring(a.user.low) + L"/" +
            std::to_wstring(b.user.low));
    }
    return status;
}

int Usage() {
    std::fputs(
        "usage: Driver.exe <command> ...\n"
        "  find TITLE | wait-window TITLE SECONDS | wait-gone TITLE SECONDS\n"
        "  hotkey-free MODS VK | hold-hotkey MODS VK\n"
        "  post TITLE MSG WPARAM LPARAM | send TITLE MSG WPARAM LPARAM\n"
        "  dialog CAPTION SECONDS | dialog-gone CAPTION SECONDS | windows\n"
        "  text CAPTION ID | statics CAPTION SECONDS | pictures CAPTION | set-text CAPTION ID TEXT | click "
        "CAPTION ID\n"
        "  checked CAPTION ID | enabled CAPTION ID | focus CAPTION | rect CLASS\n"
        "  reg-get KEY NAME | reg-values KEY | reg-wait KEY NAME EXPECTED SECONDS | reg-set KEY NAME TYPE "
        "VALUE\n"
        "  reg-del KEY [NAME] | watch-wallpaper SECONDS [--copy DIR] NAME...\n"
        "  make-lnk LNK TARGET | resolve-lnk LNK | known-folder startup|localappdata\n"
        "  spin SECONDS | message-box CAPTION TEXT | cursor-at X Y SECONDS | hide TITLE SECONDS | tray-icon "
        "TITLE LOGFILE | "
        "log-url LOGFILE URL | "
        "shell-open URL | metrics | soak TITLE CHANGES WINDOW SECONDS\n",
        stderr);
    return 2;
}

int Run(const std::vector<std::wstring>& a) {
    const std::size_t n = a.size();
    if (n < 1) {
        return Usage();
    }
    const std::wstring& cmd = a[0];
    if (cmd == L"find" && n == 2) {
        return FindWindowW(nullptr, a[1].c_str()) != nullptr ? 0 : 1;
    }
    if (cmd == L"wait-window" && n == 3) {
        return WaitUntil(Number(a[2]), [&] { return FindWindowW(nullptr, a[1].c_str()) != nullptr; })
                   ? 0
                   : Fail(L"no window \"" + a[1] + L"\"");
    }
    if (cmd == L"wait-gone" && n == 3) {
        return WaitUntil(Number(a[2]), [&] { return FindWindowW(nullptr, a[1].c_str()) == nullptr; })
                   ? 0
                   : Fail(L"window \"" + a[1] + L"\" still there");
    }
    if ((cmd == L"post" || cmd == L"send") && n == 5) {
        HWND w = FindWindowW(nullptr, a[1].c_str());
        if (w == nullptr) {
            return Fail(L"no window \"" + a[1] + L"\"");
        }
        const auto msg = static_cast<UINT>(Number(a[2]));
        const auto wp = static_cast<WPARAM>(Number(a[3]));
        const auto lp = static_cast<LPARAM>(Number(a[4]));
        if (cmd == L"post") {
            return PostMessageW(w, msg, wp, lp) ? 0 : Fail(L"PostMessage failed");
        }
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_ABORTIFHUNG, 10000, &result)) {
            return Fail(L"SendMessage timed out");
        }
        Out(std::to_wstring(static_cast<long long>(result)));
        return 0;
    }
    if (cmd == L"dialog" && n == 3) {
        return WaitUntil(Number(a[2]), [&] { return FindDialog(a[1]) != nullptr; })
                   ? 0
                   : Fail(L"no dialog \"" + a[1] + L"\"");
    }
    if (cmd == L"dialog-gone" && n == 3) {
        return WaitUntil(Number(a[2]), [&] { return FindDialog(a[1]) == nullptr; })
                   ? 0
                   : Fail(L"dialog \"" + a[1] + L"\" still open");
    }
    if (cmd == L"windows" && n == 1) {
        return ListWindows();
    }
    if (cmd == L"text" && n == 3) {
        HWND c = Control(a[1], a[2]);
        if (c == nullptr) {
            return Fail(L"no control " + a[2] + L" in \"" + a[1] + L"\"");
        }
        Out(WindowText(c));
        return 0;
    }
    if (cmd == L"pictures" && n == 2) {
        return Pictures(a[1]);
    }
    if (cmd == L"statics" && n == 3) {
        return Statics(a[1], static_cast<double>(Number(a[2])));
    }
    if (cmd == L"set-text" && n == 4) {
        HWND c = Control(a[1], a[2]);
        if (c == nullptr) {
            return Fail(L"no control " + a[2] + L" in \"" + a[1] + L"\"");
        }
        DWORD_PTR r = 0;
        return SendMessageTimeoutW(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a[3].c_str()), SMTO_ABORTIFHUNG,
                                   5000, &r)
                   ? 0
                   : Fail(L"WM_SETTEXT timed out");
    }
    if (cmd == L"click" && n == 3) {
        // Posted: a click that opens a modal box would keep a sent message waiting.
        HWND c = Control(a[1], a[2]);
        if (c == nullptr) {
            return Fail(L"no control " + a[2] + L" in \"" + a[1] + L"\"");
        }
        return PostMessageW(c, BM_CLICK, 0, 0) ? 0 : Fail(L"PostMessage failed");
    }
    if ((cmd == L"checked" || cmd == L"enabled") && n == 3) {
        HWND c = Control(a[1], a[2]);
        if (c == nullptr) {
            return Fail(L"no control " + a[2] + L" in \"" + a[1] + L"\"");
        }
        if (cmd == L"enabled") {
            Out(IsWindowEnabled(c) ? L"1" : L"0");
            return 0;
        }
        DWORD_PTR r = 0;
        SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
        Out(std::to_wstring(r));
        return 0;
    }
    if (cmd == L"rect" && n == 2) {
        return RectOf(a[1]);
    }
    if (cmd == L"focus" && n == 2) {
        return Focus(a[1]);
    }
    if (cmd == L"reg-get" && n == 3) {
        const std::wstring v = ReadValue(a[1], a[2]);
        if (v.empty()) {
            return 1;
        }
        Out(v);
        return 0;
    }
    if (cmd == L"reg-values" && n == 2) {
        return ListValues(a[1]);
    }
    if (cmd == L"reg-wait" && n == 5) {
        std::wstring v;
        if (WaitUntil(Number(a[4]), [&] { return (v = ReadValue(a[1], a[2])) == a[3]; })) {
            return 0;
        }
        return Fail(a[2] + L" is \"" + v + L"\", not \"" + a[3] + L"\"");
    }
    if (cmd == L"reg-set" && n == 5) {
        return RegSet(a[1], a[2], a[3], a[4]);
    }
    if (cmd == L"set-wallpaper" && n == 3) {
        // As the program shows a bitmap: the tile value in the desktop key, then the system call.
        if (const int rc = RegSet(L"HKCU\\Control Panel\\desktop", L"TileWallpaper", L"REG_SZ", a[2]);
            rc != 0) {
            return rc;
        }
        std::wstring path = a[1];
        return SystemParametersInfoW(SPI_SETDESKWALLPAPER, static_cast<UINT>(Number(a[2])), path.data(),
                                     SPIF_SENDWININICHANGE)
                   ? 0
                   : Fail(L"SPI_SETDESKWALLPAPER failed for " + path);
    }
    if (cmd == L"reg-del" && (n == 2 || n == 3)) {
        return RegDelete(a[1], n == 3 ? &a[2] : nullptr);
    }
    if (cmd == L"watch-wallpaper" && n >= 3) {
        if (n >= 5 && a[2] == L"--copy") {
            return WatchWallpaper(static_cast<double>(Number(a[1])), a[3],
                                  std::vector<std::wstring>(a.begin() + 4, a.end()));
        }
        return WatchWallpaper(static_cast<double>(Number(a[1])), L"",
                              std::vector<std::wstring>(a.begin() + 2, a.end()));
    }
    if (cmd == L"make-lnk" && n == 3) {
        return MakeLink(a[1], a[2]);
    }
    if (cmd == L"resolve-lnk" && n == 2) {
        return ResolveLink(a[1]);
    }
    if (cmd == L"known-folder" && n == 2) {
        const KNOWNFOLDERID& id = a[1] == L"startup" ? FOLDERID_Startup : FOLDERID_LocalAppData;
        PWSTR path = nullptr;
        if (FAILED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
            return Fail(L"no known folder " + a[1]);
        }
        Out(path);
        CoTaskMemFree(path);
        return 0;
    }
    if (cmd == L"hotkey-free" && n == 3) {
        return HotKeyFree(static_cast<UINT>(Number(a[1])), static_cast<UINT>(Number(a[2])));
    }
    if (cmd == L"hold-hotkey" && n == 3) {
        return HoldHotKey(static_cast<UINT>(Number(a[1])), static_cast<UINT>(Number(a[2])));
    }
    if (cmd == L"hide" && n == 3) {
        return HideWindow(a[1], static_cast<double>(Number(a[2])));
    }
    if (cmd == L"message-box" && n == 3) {
        // The box the program asks its question with; prints the answer's id.
        Out(std::to_wstring(MessageBoxW(nullptr, a[2].c_str(), a[1].c_str(), MB_YESNO | MB_ICONINFORMATION)));
        return 0;
    }
    if (cmd == L"tray-icon" && n == 3) {
        return TrayIcon(a[1], a[2]);
    }
    if (cmd == L"log-url" && n == 3) {
        return LogUrl(a[1], a[2]);
    }
    if (cmd == L"shell-open" && n == 2) {
        const auto r = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", a[1].c_str(), nullptr, nullptr, SW_SHOW));
        return r > 32 ? 0 : Fail(L"ShellExecute gave " + std::to_wstring(r));
    }
    if (cmd == L"cursor-at" && n == 4) {
        // Whether the window system has seen the pointer arrive: a click sent before lands elsewhere.
        const auto x = static_cast<LONG>(Number(a[1]));
        const auto y = static_cast<LONG>(Number(a[2]));
        POINT p{};
        return WaitUntil(static_cast<double>(Number(a[3])),
                         [&] { return GetCursorPos(&p) && p.x == x && p.y == y; })
                   ? 0
                   : Fail(L"the pointer is at " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
    }
    if (cmd == L"spin" && n == 2) {
        // A busy loop, for proving that the processor-time measurement sees one.
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(Number(a[1]) * 1000);
        volatile unsigned long long sink = 0;
        while (GetTickCount64() < end) {
            sink = sink + 1;
        }
        return 0;
    }
    if (cmd == L"soak" && n == 5) {
        return Soak(a[1], Number(a[2]), std::max(1LL, Number(a[3])), static_cast<double>(Number(a[4])));
    }
    if (cmd == L"metrics" && n == 1) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        Out(std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
            std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) + L" work " + std::to_wstring(work.left) + L"," +
            std::to_wstring(work.top) + L"," + std::to_wstring(work.right) + L"," +
            std::to_wstring(work.bottom));
        return 0;
    }
    return Usage();
}

}  // namespace

int main() {
    int argc = 0;
    // Taken from the wide command line, because main's own arguments would have passed through the
    // ANSI code page and lost characters outside it.
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    // The strings were copied above, so the one block holding them all can go before Run uses the
    // arguments.
    LocalFree(argv);
    return Run(args);
}

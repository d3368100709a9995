/*
 * Adds the program's entry to the desktop's context menu in the registry and registers system-wide
 * hot keys for the frame window. SetHotKeys passes each text through ParseHotKey and records the
 * ids that Windows accepts, so that the next call or the destructor can release them. The menu
 * entry is separate from this: it lives in the registry and stays there after the object is gone.
 */
#include "platform/win32/ui/Win32DesktopExtras.h"

#include <algorithm>

#include "platform/win32/base/Handles.h"

namespace murello::win32 {

namespace {

bool SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The size is in bytes and includes the closing zero: a value of 2 units is written as 6
    // bytes. A null name sets the key's default value.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

UniqueKey CreateKey(HKEY parent, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return nullptr;
    }
    return UniqueKey(key);
}

}  // namespace

bool ParseHotKey(const std::string& keys, UINT& modifiers, UINT& key) {
    modifiers = 0;
    std::string rest = keys;
    // Each prefix is tried once, in this order, so "Ctrl+Alt+N" leaves "N" but "Shift+Ctrl+N"
    // leaves "Ctrl+N" and is refused below.
    for (const auto& [name, flag] : {std::pair{"Ctrl+", MOD_CONTROL}, std::pair{"Alt+", MOD_ALT},
                                     std::pair{"Shift+", MOD_SHIFT}, std::pair{"Win+", MOD_WIN}}) {
        if (rest.starts_with(name)) {
            modifiers |= static_cast<UINT>(flag);
            rest.erase(0, std::char_traits<char>::length(name));
        }
    }
    if (rest.size() != 1 || !((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= '0' && rest[0] <= '9')) ||
        modifiers == 0) {
        return false;
    }
    // Virtual-key codes of A to Z and 0 to 9 equal their character codes, so 'N' becomes 0x4E. A
    // refused text leaves key untouched.
    key = static_cast<UINT>(static_cast<unsigned char>(rest[0]));
    return true;
}

Win32DesktopExtras::~Win32DesktopExtras() {
    SetHotKeys({});
}

bool Win32DesktopExtras::SetDesktopMenuCommand(bool on) {
    if (!on) {
        const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, kDesktopMenuKey);
        // A key that was not there counts as removed, so switching off twice succeeds.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    const UniqueKey verb = CreateKey(HKEY_CURRENT_USER, kDesktopMenuKey);
    if (!verb) {
        return false;
    }
    const UniqueKey command = CreateKey(verb.get(), L"command");
    return command && SetText(verb.get(), L"MUIVerb", kDesktopMenuVerb) &&
           SetText(verb.get(), L"Icon", L"\"" + exe_ + L"\",0") &&
           SetText(command.get(), nullptr, L"\"" + exe_ + L"\" --next");
}

std::vector<HotKey> Win32DesktopExtras::SetHotKeys(const std::vector<HotKey>& keys) {
    // The old ids are released first, otherwise an unchanged combination would still be held and
    // its new registration refused.
    for (const int id : registered_) {
        UnregisterHotKey(frame_, id);
    }
    registered_.clear();
    std::vector<HotKey> taken;
    for (const HotKey& hotKey : keys) {
        UINT modifiers = 0;
        UINT key = 0;
        // No repeats while the keys are held down: one change per press.
        if (ParseHotKey(hotKey.keys, modifiers, key) &&
            RegisterHotKey(frame_, hotKey.id, modifiers | MOD_NOREPEAT, key)) {
            registered_.push_back(hotKey.id);
        } else {
            // Holds both texts that could not be parsed and combinations Windows refused.
            taken.push_back(hotKey);
        }
    }
    return taken;
}

}  // namespace murello::win32

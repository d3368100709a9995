#include "platform/win32/base/ComShellLinks.h"

#include "platform/win32/base/Windows.h"
// After windows.h:
#include <objidl.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "platform/win32/base/ComApartment.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/WideText.h"

namespace murello::win32 {

void ComShellLinks::CreateShortcut(const std::string& target, const std::string& folder,
                                   const std::string& fileName) {
    // The separator always goes in, also after a folder that ends with one.
    const std::wstring path = Wide(folder + "\\" + fileName);
    const ComApartment com;
    const UniqueCom<IShellLinkW> link = CreateCom<IShellLinkW>(CLSID_ShellLink);
    if (!link) {
        return;
    }
    link->SetPath(Wide(target).c_str());
    link->SetDescription(kShortcutDescription);
    const UniqueCom<IPersistFile> file = QueryCom<IPersistFile>(link.get());
    if (!file) {
        return;
    }
    file->Save(path.c_str(), TRUE);
}

void ComShellLinks::ResolveShortcut(std::string& buffer) {
    const ComApartment com;
    const UniqueCom<IShellLinkW> link = CreateCom<IShellLinkW>(CLSID_ShellLink);
    if (!link) {
        return;
    }
    const UniqueCom<IPersistFile> file = QueryCom<IPersistFile>(link.get());
    if (!file) {
        return;
    }
    file->Load(Wide(buffer).c_str(), STGM_READ);
    // Long enough for any path the file system takes; what is found (nothing after a failed load, or for
    // a target without a file-system path) replaces the buffer.
    std::vector<wchar_t> target(32768, L'\0');
    // The item list names the target in full; the link's path text may hold it only in the ANSI code page
    // (Wine writes and reads it so), where characters outside it are lost.
    PIDLIST_ABSOLUTE item = nullptr;
    if (link->GetIDList(&item) == S_OK && item != nullptr) {
        const UniqueTaskMem<ITEMIDLIST> owned(item);
        if (SHGetPathFromIDListEx(item, target.data(), static_cast<DWORD>(target.size()), GPFIDL_DEFAULT)) {
            buffer = Utf8(target.data());
            return;
        }
        target.assign(target.size(), L'\0');
    }
    WIN32_FIND_DATAW found{};
    link->GetPath(target.data(), static_cast<int>(target.size()), &found, SLGP_UNCPRIORITY);
    buffer = Utf8(target.data());
}

}  // namespace murello::win32

#pragma once
// Watches the program's registry key (the profile, with every section under it) for changes made outside
// the program (regedit, a .reg file, a script) and, once they have settled, calls changed() on the thread
// that made the watcher. The program's own writes come here too: the core finds nothing new in them.
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/MessageWindow.h"

namespace murello::win32 {

class RegistryWatcher {
  public:
    // keyPath under HKEY_CURRENT_USER ("Software\Murello\Murello"); made when missing.
    RegistryWatcher(const std::wstring& keyPath, std::function<void()> changed, DWORD settleMs = 300);
    ~RegistryWatcher();
    RegistryWatcher(const RegistryWatcher&) = delete;
    RegistryWatcher& operator=(const RegistryWatcher&) = delete;

  private:
    void Watch();

    std::function<void()> changed_;
    DWORD settleMs_;
    UniqueKey key_;
    HANDLE changeEvent_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    MessageWindow window_;  // on the creating thread: where the watch reports
    std::thread thread_;
};

}  // namespace murello::win32

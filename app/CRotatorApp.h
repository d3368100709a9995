#pragma once
// The application object. A front end constructs its ports, then CRotatorApp, calls InitInstance() and,
// when it returns true and m_pMainWnd is set, runs its message loop until UiHost::Quit, forwarding the
// frame's events to MainWnd() (see shell/CTrayFrame.h). Destroying the app destroys the frame.
#include <memory>
#include <string>

#include "ports/InstanceGuard.h"
#include "ports/RegistryHive.h"
#include "settings/ProfileStore.h"
#include "shell/CTrayFrame.h"

namespace murello {

inline constexpr std::string_view kRegistryKey = "Murello";

struct AppPorts {
    InstanceGuard& instance;
    RegistryHive& hive;
    FrameServices frame;  // handed on to the frame with the app's profile and state
};

class CRotatorApp {
  public:
    // Takes the application name from the executable's file name without its extension.
    explicit CRotatorApp(AppPorts ports);
    ~CRotatorApp();
    CRotatorApp(const CRotatorApp&) = delete;
    CRotatorApp& operator=(const CRotatorApp&) = delete;

    // Start-up: the profile under "Murello", the single-instance test, the frame. False: end at once,
    // silently (another instance runs).
    bool InitInstance();

    CTrayFrame* MainWnd() const { return m_pMainWnd.get(); }
    ProfileStore& Profile() { return m_Profile; }
    const ShellState& State() const { return m_State; }

  private:
    AppPorts ports_;
    ProfileStore m_Profile;
    ShellState m_State;
    std::unique_ptr<CTrayFrame> m_pMainWnd;
};

}  // namespace murello

#include "app/CRotatorApp.h"

namespace murello {

CRotatorApp::CRotatorApp(AppPorts ports) : ports_(std::move(ports)), m_Profile(ports_.hive) {
    m_Profile.SetApplicationName(
        ProfileStore::ApplicationNameFromModulePath(ports_.frame.paths.ExecutablePath()));
}

CRotatorApp::~CRotatorApp() = default;

bool CRotatorApp::InitInstance() {
    // The 3-D controls and the standard profile settings of the class library have no counterpart here.
    m_Profile.SetRegistryKey(std::string(kRegistryKey));
    if (ports_.instance.AnotherInstanceRuns()) {
        return false;
    }
    if (m_pMainWnd) {
        return true;
    }
    m_pMainWnd = std::make_unique<CTrayFrame>(FramePorts{ports_.frame, m_Profile, m_State});
    return true;
}

}  // namespace murello

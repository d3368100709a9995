#include "app/CRotatorApp.h"

namespace murello {

CRotatorApp::CRotatorApp(AppPorts ports) : ports_(std::move(ports)), m_Profile(ports_.hive) {
    m_Profile.SetApplicationName(ProfileStore::ApplicationNameFromModulePath(ports_.paths.ExecutablePath()));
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
    m_pMainWnd = std::make_unique<CTrayFrame>(FramePorts{
        ports_.ui, ports_.tray, m_Profile, ports_.desktop, ports_.autoRun, ports_.paths, ports_.links,
        ports_.threads, ports_.tips, ports_.tick, ports_.prepare, ports_.makeWorker, m_State});
    return true;
}

}  // namespace murello

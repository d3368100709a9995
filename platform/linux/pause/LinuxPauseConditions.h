#pragma once
// The automatic pause's conditions on Linux, in the Qt event loop: the full-screen window through X11
// (an own connection whose descriptor the loop watches), the battery through UPower on the system bus.
// Each is set up only while asked for. On Wayland the full-screen window comes from the compositor's
// foreign-toplevel list where it offers one; elsewhere Wayland compositors tell nobody else of
// full-screen windows, and only X programs (Xwayland) are seen.
#include <functional>
#include <memory>

#include "ports/PauseConditions.h"

class QSocketNotifier;

namespace murello::linuxpause {

class UPowerWatch;
class WaylandFullScreenWatch;
class X11FullScreenWatch;

class LinuxPauseConditions final : public PauseConditions {
  public:
    LinuxPauseConditions();
    ~LinuxPauseConditions() override;
    LinuxPauseConditions(const LinuxPauseConditions&) = delete;
    LinuxPauseConditions& operator=(const LinuxPauseConditions&) = delete;

    void Watch(bool fullScreen, bool battery, std::function<void()> changed) override;
    bool FullScreenShown() override;
    bool OnBattery() override;

  private:
    void StartFullScreen();
    void OnX11Readable();
    void Changed();

    std::function<void()> changed_;
    std::unique_ptr<X11FullScreenWatch> x11_;
    std::unique_ptr<WaylandFullScreenWatch> wayland_;
    std::unique_ptr<QSocketNotifier> x11Notifier_;  // of whichever watch is open
    std::unique_ptr<UPowerWatch> upower_;
};

}  // namespace murello::linuxpause

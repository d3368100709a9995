#pragma once
// The automatic pause's conditions on Windows. Full screen: SHQueryUserNotificationState, asked when a
// change falls due and at each tick while one waits (the shell tells nobody of a change, and no timer
// of our own is added). Battery: GetSystemPowerStatus, read when the battery is first watched and at
// each WM_POWERBROADCAST the frame window receives (OnPowerBroadcast).
#include <functional>
#include <optional>

#include "platform/win32/base/Windows.h"
// After windows.h.
#include <shellapi.h>

#include "ports/PauseConditions.h"

namespace murello::win32 {

// Whether the shell's notification state says a full-screen program or a presentation runs.
bool FullScreenState(QUERY_USER_NOTIFICATION_STATE state);
// Whether the computer runs on its battery: the AC line offline (unknown is not offline).
bool OnBatteryPower(const SYSTEM_POWER_STATUS& status);

class Win32PauseConditions final : public PauseConditions {
  public:
    // How the state is read; the real calls by default (tests give their own). Nothing: the call failed.
    struct Sources {
        std::function<std::optional<QUERY_USER_NOTIFICATION_STATE>()> notificationState;
        std::function<std::optional<SYSTEM_POWER_STATUS>()> powerStatus;
    };
    static Sources SystemSources();

    explicit Win32PauseConditions(Sources sources = SystemSources()) : sources_(std::move(sources)) {}

    void Watch(bool fullScreen, bool battery, std::function<void()> changed) override;
    bool FullScreenShown() override;
    bool OnBattery() override { return battery_ && onBattery_; }

    // WM_POWERBROADCAST: the power status is read again; a change is told.
    void OnPowerBroadcast();

  private:
    bool ReadBattery();

    Sources sources_;
    std::function<void()> changed_;
    bool fullScreen_ = false;
    bool battery_ = false;
    bool onBattery_ = false;
};

}  // namespace murello::win32

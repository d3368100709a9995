/*
 * Tells whether a full-screen program or battery power should hold the wallpaper changes. The two
 * work differently: full screen is asked of the system at each call, while the battery state is
 * kept in onBattery_ and refreshed by Watch and OnPowerBroadcast. Only a power broadcast calls the
 * changed callback.
 */
#include "platform/win32/pause/Win32PauseConditions.h"

namespace murello::win32 {

bool FullScreenState(QUERY_USER_NOTIFICATION_STATE state) {
    return state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE;
}

bool OnBatteryPower(const SYSTEM_POWER_STATUS& status) {
    return status.ACLineStatus == 0;
}

Win32PauseConditions::Sources Win32PauseConditions::SystemSources() {
    return Sources{[]() -> std::optional<QUERY_USER_NOTIFICATION_STATE> {
                       QUERY_USER_NOTIFICATION_STATE state{};
                       if (FAILED(SHQueryUserNotificationState(&state))) {
                           return std::nullopt;
                       }
                       return state;
                   },
                   []() -> std::optional<SYSTEM_POWER_STATUS> {
                       SYSTEM_POWER_STATUS status{};
                       if (GetSystemPowerStatus(&status) == FALSE) {
                           return std::nullopt;
                       }
                       return status;
                   }};
}

void Win32PauseConditions::Watch(bool fullScreen, bool battery, std::function<void()> changed) {
    changed_ = std::move(changed);
    fullScreen_ = fullScreen;
    // Only the step from unwatched to watched reads the status, since broadcasts were ignored
    // until then and onBattery_ may be old. The callback is not called for this reading; OnBattery
    // gives the result.
    const bool started = battery && !battery_;
    battery_ = battery;
    if (started) {
        ReadBattery();
    }
}

bool Win32PauseConditions::FullScreenShown() {
    if (!fullScreen_ || !sources_.notificationState) {
        return false;
    }
    const std::optional<QUERY_USER_NOTIFICATION_STATE> state = sources_.notificationState();
    return state && FullScreenState(*state);
}

bool Win32PauseConditions::ReadBattery() {
    const bool before = onBattery_;
    const std::optional<SYSTEM_POWER_STATUS> status =
        sources_.powerStatus ? sources_.powerStatus() : std::optional<SYSTEM_POWER_STATUS>{};
    // A status that cannot be read is no battery.
    onBattery_ = status && OnBatteryPower(*status);
    // True only when the state flipped, so a broadcast about something else, such as the charge
    // level, reports nothing.
    return onBattery_ != before;
}

void Win32PauseConditions::OnPowerBroadcast() {
    // The order counts: an unwatched battery is not read at all, and the state is stored even when
    // there is no callback.
    if (battery_ && ReadBattery() && changed_) {
        changed_();
    }
}

}  // namespace murello::win32

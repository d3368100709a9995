// The automatic pause's conditions on Windows: what the shell's notification state and the power status
// mean, when each is read, and the real calls as Wine answers them.
#include "platform/win32/pause/Win32PauseConditions.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "platform/win32/ui/FrameWindow.h"

namespace murello::win32 {
namespace {

TEST(Win32PauseConditions, TheNotificationStatesThatMeanFullScreen) {
    const std::vector<std::pair<QUERY_USER_NOTIFICATION_STATE, bool>> cases = {
        {QUNS_NOT_PRESENT, false},  // the screen saver or a locked station: nobody watches
        {QUNS_BUSY, true},          // a full-screen program
        {QUNS_RUNNING_D3D_FULL_SCREEN, true},
        {QUNS_PRESENTATION_MODE, true},
        {QUNS_ACCEPTS_NOTIFICATIONS, false},
        {QUNS_QUIET_TIME, false},
        {static_cast<QUERY_USER_NOTIFICATION_STATE>(7), false},  // QUNS_APP: an app in the foreground
    };
    for (const auto& [state, fullScreen] : cases) {
        EXPECT_EQ(FullScreenState(state), fullScreen) << state;
    }
}

TEST(Win32PauseConditions, OnlyAnOfflineLineIsBattery) {
    for (const auto& [line, battery] :
         std::vector<std::pair<BYTE, bool>>{{0, true}, {1, false}, {255, false}}) {
        SYSTEM_POWER_STATUS status{};
        status.ACLineStatus = line;
        EXPECT_EQ(OnBatteryPower(status), battery) << int(line);
    }
}

// Sources that count their calls and answer what the test sets.
struct FakeSources {
    int stateCalls = 0;
    int powerCalls = 0;
    std::optional<QUERY_USER_NOTIFICATION_STATE> state = QUNS_ACCEPTS_NOTIFICATIONS;
    std::optional<BYTE> line = 1;
    Win32PauseConditions::Sources Sources() {
        return {[this] {
                    ++stateCalls;
                    return state;
                },
                [this]() -> std::optional<SYSTEM_POWER_STATUS> {
                    ++powerCalls;
                    if (!line) {
                        return std::nullopt;
                    }
                    SYSTEM_POWER_STATUS status{};
                    status.ACLineStatus = *line;
                    return status;
                }};
    }
};

TEST(Win32PauseConditions, FullScreenIsAskedOnlyWhenAskedAndWatched) {
    FakeSources fake;
    Win32PauseConditions conditions(fake.Sources());
    EXPECT_FALSE(conditions.FullScreenShown());
    EXPECT_EQ(fake.stateCalls, 0);
    conditions.Watch(true, false, [] {});
    EXPECT_EQ(fake.stateCalls, 0);  // no look of its own
    fake.state = QUNS_RUNNING_D3D_FULL_SCREEN;
    EXPECT_TRUE(conditions.FullScreenShown());
    fake.state = std::nullopt;  // the call failed
    EXPECT_FALSE(conditions.FullScreenShown());
    EXPECT_EQ(fake.stateCalls, 2);
}

TEST(Win32PauseConditions, TheBatteryIsReadAtTheStartAndAtEachPowerBroadcast) {
    FakeSources fake;
    fake.line = 0;
    Win32PauseConditions conditions(fake.Sources());
    int told = 0;
    conditions.OnPowerBroadcast();  // not watched: not read
    EXPECT_EQ(fake.powerCalls, 0);
    conditions.Watch(false, true, [&told] { ++told; });
    EXPECT_EQ(fake.powerCalls, 1);
    EXPECT_TRUE(conditions.OnBattery());
    EXPECT_EQ(told, 0);             // never from within Watch
    conditions.OnPowerBroadcast();  // nothing changed: nothing told
    EXPECT_EQ(told, 0);
    fake.line = 1;
    conditions.OnPowerBroadcast();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(conditions.OnBattery());
    fake.line = 0;
    conditions.OnPowerBroadcast();
    EXPECT_EQ(told, 2);
    fake.line = std::nullopt;  // unreadable: no battery
    conditions.OnPowerBroadcast();
    EXPECT_EQ(told, 3);
    EXPECT_FALSE(conditions.OnBattery());
    // No longer watched: never on battery, nothing read.
    fake.line = 0;
    conditions.Watch(false, false, {});
    conditions.OnPowerBroadcast();
    EXPECT_FALSE(conditions.OnBattery());
    EXPECT_EQ(fake.powerCalls, 5);
}

// Wine's own answers, written out for the record.
TEST(Win32PauseConditions, TheSystemsAnswers) {
    const Win32PauseConditions::Sources system = Win32PauseConditions::SystemSources();
    const std::optional<SYSTEM_POWER_STATUS> power = system.powerStatus();
    ASSERT_TRUE(power.has_value());
    const std::optional<QUERY_USER_NOTIFICATION_STATE> state = system.notificationState();
    std::cout << "GetSystemPowerStatus: ACLineStatus " << int(power->ACLineStatus) << ", BatteryFlag "
              << int(power->BatteryFlag) << "; SHQueryUserNotificationState: "
              << (state ? std::to_string(*state) : std::string("failed")) << std::endl;
    Win32PauseConditions conditions;
    conditions.Watch(true, true, [] {});
    EXPECT_EQ(conditions.OnBattery(), OnBatteryPower(*power));
    EXPECT_EQ(conditions.FullScreenShown(), state && FullScreenState(*state));
}

TEST(Win32PauseConditions, APowerBroadcastReachesTheHandlerWithoutTheProgram) {
    FrameWindow frame(GetModuleHandleW(nullptr));
    ASSERT_NE(frame.Handle(), nullptr) << "no window driver in this Wine prefix";
    int broadcasts = 0;
    frame.SetPowerHandler([&broadcasts] { ++broadcasts; });
    EXPECT_EQ(SendMessageW(frame.Handle(), WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0), TRUE);
    EXPECT_EQ(broadcasts, 1);
}

}  // namespace
}  // namespace murello::win32

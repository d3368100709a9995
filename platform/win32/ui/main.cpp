// Murello.exe: the wallpaper rotator's Windows program. Builds the platform's ports and hands them to
// the core's composition, which runs the message loop; everything else is the core's.
#include "app/Composition.h"
#include "platform/win32/base/ComShellLinks.h"
#include "platform/win32/base/StartupAutoRunStore.h"
#include "platform/win32/base/Win32PlatformPaths.h"
#include "platform/win32/base/Win32ThreadControl.h"
#include "platform/win32/base/WindowInstanceGuard.h"
#include "platform/win32/desktop/Win32DesktopWallpaper.h"
#include "platform/win32/profile/Win32RegistryHive.h"
#include "platform/win32/ui/FrameWindow.h"
#include "platform/win32/ui/Win32EventLoop.h"
#include "platform/win32/ui/Win32TrayIcon.h"
#include "platform/win32/ui/Win32UiHost.h"
#if MURELLO_WITH_GRAVLET
#include "gravlet/GravletImageLibrary.h"
#else
#include "platform/win32/ui/NoImageLibrary.h"
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
    using namespace murello;
    using namespace murello::win32;

    // Before our own window titled "Hide" exists.
    WindowInstanceGuard instanceGuard;
    if (instanceGuard.AnotherInstanceRuns()) {
        return 0;
    }

    Win32PlatformPaths paths;
    Win32RegistryHive hive;
    Win32DesktopWallpaper desktop(hive);
    ComShellLinks links;
    StartupAutoRunStore autoRun(links, paths.StartupFolder(), paths.OldStartupFolder());
    Win32ThreadControl threads;
#if MURELLO_WITH_GRAVLET
    GravletImageLibrary images;
#else
    NoImageLibrary images;
#endif

    // Without its window the program would have no tray icon, no way to be ended and no mark against a
    // second start: it ends at once instead, with a failure status.
    FrameWindow frame(instance);
    if (frame.Handle() == nullptr) {
        return 1;
    }
    Win32UiHost ui(instance, frame.Handle());
    Win32TrayIcon tray(instance, frame.Handle());
    Win32EventLoop loop(frame);

    Composition murello(
        {instanceGuard, hive, ui, tray, desktop, autoRun, paths, links, threads, loop.Tips(), images, loop});
    return murello.Run();
}

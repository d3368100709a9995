// Murello.exe: the wallpaper rotator's Windows program. Builds the platform's ports and hands them to
// the core's composition, which runs the message loop; everything else is the core's.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Composition.h"
#include "platform/win32/base/ComShellLinks.h"
#include "platform/win32/base/DebugDiagnostics.h"
#include "platform/win32/base/DirectoryFolderWatch.h"
#include "platform/win32/base/StartupAutoRunStore.h"
#include "platform/win32/base/WideText.h"
#include "platform/win32/base/Win32PlatformPaths.h"
#include "platform/win32/base/Win32ProcessLauncher.h"
#include "platform/win32/base/Win32ThreadControl.h"
#include "platform/win32/base/WindowInstanceGuard.h"
#include "platform/win32/desktop/Win32DesktopWallpaper.h"
#include "platform/win32/pause/Win32PauseConditions.h"
#include "platform/win32/profile/RegistryWatcher.h"
#include "platform/win32/profile/Win32RegistryHive.h"
#include "platform/win32/ui/CopyDataControl.h"
#include "platform/win32/ui/FrameWindow.h"
#include "platform/win32/ui/Win32DesktopExtras.h"
#include "platform/win32/ui/Win32EventLoop.h"
#include "platform/win32/ui/Win32TrayIcon.h"
#include "platform/win32/ui/Win32UiHost.h"
#if MURELLO_WITH_GRAVLET
#include "gravlet/GravletImageLibrary.h"
#else
#include "platform/win32/ui/NoImageLibrary.h"
#endif

namespace {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        args.push_back(murello::win32::Utf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

// A program without a console of its own writes to the one it was started from, if any; output already
// redirected (a pipe, a file) stays where it goes.
void UseParentConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Where that fails, the streams stay as they were: nothing is shown, as before.
        (void)std::freopen("CONOUT$", "w", stdout);
        (void)std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/, int /*show*/) {
    using namespace murello;
    using namespace murello::win32;

    // A control command goes to the running program (the window "Hide") and ends here.
    const Invocation invocation = ParseCommandLine(Arguments());
    if (invocation.action != CommandAction::Run || !invocation.error.empty()) {
        UseParentConsole();
        CopyDataClient client;
        const int status = RunControlCommand(invocation, "Murello", client, std::cout, std::cerr);
        std::cout.flush();
        std::cerr.flush();
        return status;
    }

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
    DebugDiagnostics diagnostics;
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

    CopyDataServer control(frame);
    // Watches nothing until an option asks for it.
    Win32PauseConditions pause;
    frame.SetPowerHandler([&pause] { pause.OnPowerBroadcast(); });
    // A folder with nothing to show is watched rather than walked again every second.
    DirectoryFolderWatcher folderWatcher;
    // Nothing is added to the desktop until an option asks for it.
    Win32DesktopExtras extras(frame.Handle(), Wide(paths.ExecutablePath()));
    Win32ProcessLauncher launcher;
    Composition murello({instanceGuard, hive, ui, tray, desktop, autoRun, paths, links, threads, loop.Tips(),
                         images, loop, &diagnostics, &pause, &extras, &launcher, &folderWatcher});
    murello.Serve(&control);
    // The profile's key changed outside the program (regedit, a .reg file): taken up as if Apply had
    // been pressed.
    RegistryWatcher watcher(
        Wide("Software\\" + std::string(kRegistryKey) + "\\" + murello.App().Profile().ApplicationName()),
        [&murello] { murello.OnProfileChanged(); });
    return murello.Run();
}

// murello: the wallpaper rotator's Linux program. Builds the platform's ports, hands them to the core's
// application object and runs the Qt event loop; everything else is the core's.
#include <QApplication>
#include <QGuiApplication>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/CRotatorApp.h"
#include "engine/Event.h"
#include "engine/PreparePicture.h"
#include "engine/ShellLinkFiles.h"
#include "gravlet/GravletImageLibrary.h"
#include "platform/linux/base/InstanceLock.h"
#include "platform/linux/base/LinuxPlatformPaths.h"
#include "platform/linux/base/LinuxThreadControl.h"
#include "platform/linux/base/XdgAutoRunStore.h"
#include "platform/linux/desktop/Environment.h"
#include "platform/linux/desktop/LinuxDesktopWallpaper.h"
#include "platform/linux/profile/ProfileFileHive.h"
#include "platform/linux/qt/Artwork.h"
#include "platform/linux/qt/QtScreenGeometry.h"
#include "platform/linux/qt/QtTipSink.h"
#include "platform/linux/qt/QtTrayIcon.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TerminationSignals.h"
#include "settings/ProfileStore.h"
#include "shell/CTrayFrame.h"
#include "shell/WorkerControl.h"

namespace {

using namespace murello;

// Without any display the toolkit would abort; fall back to the offscreen platform so the wallpaper
// still changes where the desktop allows it (a settings daemon needs no window). Only when the user
// named no platform.
// Sets *ours when the variable is our own choice (to be taken back once the toolkit has read it, so
// that programs started later, a browser for the About links, do not inherit it).
bool ChooseFallbackPlatform(bool* ours) {
    *ours = false;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (chosen != nullptr && *chosen != '\0') {
        return false;
    }
    *ours = true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    ::setenv("QT_QPA_PLATFORM",
             hasWayland ? "wayland;xcb;offscreen" : (hasX11 ? "xcb;offscreen" : "offscreen"), 1);
    return !hasWayland && !hasX11;
}

// When the X connection breaks the toolkit ends the process with exit() from inside the event loop. The
// worker must be stopped and joined first: exit() runs the static destructors of the libraries the
// worker is using (the image codecs, the desktop back ends) while it may be converting or applying. The
// backup stays for the next run, as at session end.
std::atomic<CRotatorApp*> g_exitingApp{nullptr};
std::thread::id g_uiThread;

extern "C" void StopWorkerOnExit() {
    CRotatorApp* app = g_exitingApp.exchange(nullptr);
    if (app == nullptr || std::this_thread::get_id() != g_uiThread) {
        return;
    }
    if (CTrayFrame* frame = app->MainWnd(); frame != nullptr && frame->IsWindow()) {
        frame->OnEndSession();
    }
}

// Arms the exit hook for the application's lifetime; registered after the static events exist, so it
// runs before their destructors.
class StopOnExit {
  public:
    explicit StopOnExit(CRotatorApp& app) {
        static const bool registered = std::atexit(StopWorkerOnExit) == 0;
        if (registered) {
            g_uiThread = std::this_thread::get_id();
            g_exitingApp = &app;
        }
    }
    ~StopOnExit() { g_exitingApp = nullptr; }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    linux_base::LinuxPlatformPaths paths;

    // A second start ends at once, before it connects to any display.
    linux_base::InstanceLock lock(linux_base::LockFolder(paths.RuntimeDir(), paths.CacheHome()));
    if (lock.AnotherInstanceRuns()) {
        return 0;
    }

    bool ourPlatform = false;
    const bool noDisplay = ChooseFallbackPlatform(&ourPlatform);
    QApplication application(argc, argv);
    if (ourPlatform) {
        ::unsetenv("QT_QPA_PLATFORM");
    }
    QApplication::setQuitOnLastWindowClosed(false);  // the dialogs are the only windows
    qtui::TerminationSignals termination;            // before the worker thread exists
    QApplication::setWindowIcon(qtui::MainIcon());
    const bool offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (offscreen && noDisplay) {
        std::cerr << "murello: no display found; the wallpaper keeps changing where the desktop allows it"
                  << std::endl;
    }

    const std::string appName = ProfileStore::ApplicationNameFromModulePath(paths.ExecutablePath());
    ProfileFileHive hive(ProfileFilePathFromEnvironment(appName.empty() ? "murello" : appName));
    linux_base::XdgAutoRunStore autoRun(paths.ConfigHome());
    linux_base::LinuxThreadControl threads;
    ShellLinkFiles links;
    GravletImageLibrary images;

    std::shared_ptr<linuxdesktop::ScreenGeometry> screen;
    if (!offscreen) {
        screen = std::make_shared<qtui::QtScreenGeometry>();
    }
    auto desktop = linuxdesktop::LinuxDesktopWallpaper::FromEnvironment(
        linuxdesktop::Environment::FromProcess(), screen);

    qtui::QtUiHost ui;
    qtui::QtTrayIcon tray(std::cerr);
    CRotatorApp* app = nullptr;
    qtui::QtTipSink tips([&app](const std::string& text) {
        if (app != nullptr && app->MainWnd() != nullptr) {
            app->MainWnd()->SetTrayTip(text);
        }
    });

    // The worker prepares pictures with the frame's live layout. g_pTrayFrame is published in OnCreate,
    // before the first worker starts, and never changes afterwards.
    const ShellState* state = nullptr;
    PrepareFn prepare = [&](const std::string& source,
                            const std::string& output) -> std::optional<std::string> {
        CTrayFrame* frame = state != nullptr ? state->g_pTrayFrame : nullptr;
        if (frame == nullptr) {
            return std::nullopt;
        }
        return PreparePicture(images, *desktop, frame->Shared(), source, output);
    };

    CRotatorApp rotator(AppPorts{lock,
                                 hive,
                                 {ui, tray, *desktop, autoRun, paths, links, threads, tips, TickEvent(),
                                  prepare, MakeRotationWorker}});
    app = &rotator;
    state = &rotator.State();
    const StopOnExit stopOnExit(rotator);

    ui.SetTimerHandler([&rotator](unsigned id) {
        if (CTrayFrame* frame = rotator.MainWnd()) {
            frame->OnTimer(id);
        }
    });
    tray.SetHandlers(
        [&rotator](unsigned id, long message) {
            if (CTrayFrame* frame = rotator.MainWnd()) {
                frame->OnTrayNotify(id, message);
            }
        },
        [&rotator](int command) {
            if (CTrayFrame* frame = rotator.MainWnd()) {
                frame->OnCommand(command);
            }
        });

    // SIGTERM, SIGINT, SIGHUP and the end of the session: stopped cleanly, nobody asked, backup kept.
    auto endSession = [&rotator, &ui] {
        if (CTrayFrame* frame = rotator.MainWnd(); frame != nullptr && frame->IsWindow()) {
            frame->OnEndSession();
        }
        if (!ui.QuitRequested()) {
            ui.Quit();
        }
    };
    QObject::connect(&termination, &qtui::TerminationSignals::terminationRequested, &application,
                     [&endSession](int) { endSession(); });
    // A session manager that ends the session quits the loop; the code after exec() stops cleanly then.

    if (!rotator.InitInstance()) {
        return 0;
    }
    if (rotator.MainWnd() == nullptr) {
        return 0;
    }
    const int status = QApplication::exec();
    // The loop may also end without Exit (the toolkit's own quit): stop the worker the clean way.
    if (CTrayFrame* frame = rotator.MainWnd(); frame != nullptr && frame->IsWindow()) {
        frame->OnEndSession();
    }
    tips.Close();
    return status;
}

// The wallpaper rotator's Linux program, loaded by the murello launcher (main.cpp) when it is to run
// rather than send a command. Builds the platform's ports and hands them to the core's composition,
// which runs the Qt event loop; everything else is the core's.
#include <malloc.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Composition.h"
#include "engine/OnDemandImageLibrary.h"
#include "engine/ShellLinkFiles.h"
#include "platform/linux/base/InotifyFolderWatch.h"
#include "platform/linux/base/InstanceLock.h"
#include "platform/linux/base/LinuxPlatformPaths.h"
#include "platform/linux/base/LinuxThreadControl.h"
#include "platform/linux/base/LoadedGravlet.h"
#include "platform/linux/base/PosixProcessLauncher.h"
#include "platform/linux/base/ProgramLibraryFolder.h"
#include "platform/linux/base/XdgAutoRunStore.h"
#include "platform/linux/control/DBusControlClient.h"
#include "platform/linux/control/DBusControlServer.h"
#include "platform/linux/desktop/LinuxDesktopWallpaper.h"
#include "platform/linux/desktop/SessionEnvironment.h"
#include "platform/linux/pause/LinuxPauseConditions.h"
#include "platform/linux/profile/ProfileFileHive.h"
#include "platform/linux/qt/Artwork.h"
#include "platform/linux/qt/DisplayWatcher.h"
#include "platform/linux/qt/ProfileWatcher.h"
#include "platform/linux/qt/Program.h"
#include "platform/linux/qt/QtEventLoop.h"
#include "platform/linux/qt/QtScreenGeometry.h"
#include "platform/linux/qt/QtTrayIcon.h"
#include "platform/linux/qt/QtUiHost.h"
#include "platform/linux/qt/TerminationSignals.h"
#include "platform/linux/qt/ToolkitExit.h"
#include "ports/ForwardingImageLibrary.h"
#include "settings/ProfileStore.h"

namespace {

using namespace murello;

// The environment the desktop back end is chosen from, its bus names listed through the toolkit's bus
// connection (there for the tray and the control server anyway): GIO's own connection, with its thread
// and its library's pages, is then made only by a back end that uses GIO.
linuxdesktop::Environment DesktopEnvironment() {
    linuxdesktop::Environment env = linuxdesktop::Environment::FromProcess();
    if (!env.Has("DBUS_SESSION_BUS_ADDRESS")) {
        return env;
    }
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return env;
    }
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
                 QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        for (const QString& name : reply.arguments().constFirst().toStringList()) {
            env.busNames.emplace(name.toStdString());
        }
    }
    return env;
}

// The toolkit's platforms to try when the user chose none (QT_QPA_PLATFORM), in *platforms; else null.
// Without any display the toolkit would abort: offscreen comes last, so that the wallpaper still
// changes where the desktop allows it (a settings daemon needs no window).
// Handed to Qt as its "-platform" argument, not through the environment: the programs Murello starts
// should not inherit it, and taking it out again later would change the environment while Qt's own
// threads read it. Read before any thread runs. True when there is no display at all.
bool ChooseFallbackPlatform(const char** platforms) {
    *platforms = nullptr;
    const char* chosen = std::getenv("QT_QPA_PLATFORM");  // NOLINT(concurrency-mt-unsafe)
    if (chosen != nullptr && *chosen != '\0') {
        return false;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");  // NOLINT(concurrency-mt-unsafe)
    const char* x11 = std::getenv("DISPLAY");              // NOLINT(concurrency-mt-unsafe)
    const bool hasWayland = wayland != nullptr && *wayland != '\0';
    const bool hasX11 = x11 != nullptr && *x11 != '\0';
    *platforms = hasWayland ? "wayland;xcb;offscreen" : (hasX11 ? "xcb;offscreen" : "offscreen");
    return !hasWayland && !hasX11;
}

}  // namespace

namespace {

// A conversion's buffers are many megabytes, freed when it ends; glibc keeps the freed heap for the
// next one, which comes minutes later. Handed back once the picture's object is gone.
class TrimmingImageLibrary final : public murello::ForwardingImageLibrary {
  public:
    using ForwardingImageLibrary::ForwardingImageLibrary;
    void DeleteImageObject(murello::ImageObject image) override {
        ForwardingImageLibrary::DeleteImageObject(image);
        ::malloc_trim(0);
    }
};

}  // namespace

int murello_program_main(int argc, char** argv) {
    linuxbase::LinuxPlatformPaths paths;

    // A second start ends at once, before it connects to any display.
    linuxbase::InstanceLock lock(linuxbase::LockFolder(paths.RuntimeDir(), paths.CacheHome()));
    if (lock.AnotherInstanceRuns()) {
        // The running one opens Properties if it shows no tray icon: the launcher's click meant that.
        linuxcontrol::DBusControlClient client;
        client.SecondStart(kControlTimeout);
        return 0;
    }

    const char* platforms = nullptr;
    const bool noDisplay = ChooseFallbackPlatform(&platforms);
    std::vector<char*> toolkitArgs(argv, argv + argc);
    std::string platformOption = "-platform";
    std::string platformList = platforms != nullptr ? platforms : "";
    if (platforms != nullptr) {
        toolkitArgs.push_back(platformOption.data());
        toolkitArgs.push_back(platformList.data());
    }
    int toolkitArgc = static_cast<int>(toolkitArgs.size());
    toolkitArgs.push_back(nullptr);
    // Before the QApplication: the display may go away in its destructor too.
    const linuxqt::ToolkitExitGuard toolkitExit;
    QApplication application(toolkitArgc, toolkitArgs.data());
    QApplication::setQuitOnLastWindowClosed(false);  // the dialogs are the only windows
    linuxqt::TerminationSignals termination;         // before the worker thread exists
    QApplication::setWindowIcon(linuxqt::MainIcon());
    const bool offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (offscreen && noDisplay) {
        std::cerr << "murello: no display found; the wallpaper keeps changing where the desktop allows it"
                  << std::endl;
    }

    const std::string appName = ProfileStore::ApplicationNameFromModulePath(paths.ExecutablePath());
    linuxprofile::ProfileFileHive hive(
        linuxprofile::ProfileFilePathFromEnvironment(appName.empty() ? "murello" : appName));
    linuxbase::XdgAutoRunStore autoRun(paths.ConfigHome());
    linuxbase::LinuxThreadControl threads;
    ShellLinkFiles links;
    // The image library is opened for each picture and closed after it: while the program waits, it and
    // its codecs are not mapped.
    OnDemandImageLibrary gravlet([path = linuxbase::BesideProgramLibrary("libgravlet.so")](
                                     std::string* why) { return linuxbase::LoadedGravlet::Open(path, why); },
                                 std::cerr);
    TrimmingImageLibrary images(gravlet);

    std::shared_ptr<linuxdesktop::ScreenGeometry> screen;
    if (!offscreen) {
        screen = std::make_shared<linuxqt::QtScreenGeometry>();
    }
    auto desktop = linuxdesktop::LinuxDesktopWallpaper::FromEnvironment(DesktopEnvironment(), screen);

    linuxqt::QtUiHost ui;
    linuxqt::QtTrayIcon tray(std::cerr);
    linuxqt::QtEventLoop loop(ui, tray, termination);

    linuxcontrol::DBusControlServer control(std::cerr);
    // A folder with nothing to show is watched rather than walked again every second.
    linuxbase::InotifyFolderWatcher folderWatcher;
    // Watches nothing until an option asks for it.
    linuxpause::LinuxPauseConditions pause;
    linuxbase::PosixProcessLauncher launcher;
    Composition murello({lock, hive, ui, tray, *desktop, autoRun, paths, links, threads, loop.Tips(), images,
                         loop, nullptr, &pause, nullptr, &launcher, &folderWatcher});
    murello.Serve(&control);
    // A profile edited while the program runs is taken up as if Apply had been pressed.
    linuxqt::ProfileWatcher watcher(
        hive, [&murello] { murello.OnProfileChanged(); }, std::cerr);
    // Monitors added, removed or rotated: a picture per monitor follows at once.
    std::unique_ptr<linuxqt::DisplayWatcher> displays;
    // The back end's own outputs where it draws on them itself (Wayland), else the X screen's.
    std::unique_ptr<linuxdesktop::LayoutWatch> layout;
    if (!offscreen) {
        layout = desktop->WatchLayout();
    }
    if (!layout && !offscreen) {
        layout = linuxdesktop::WatchX11Layout();
    }
    if (layout) {
        displays = std::make_unique<linuxqt::DisplayWatcher>(std::move(layout),
                                                             [&murello] { murello.OnDisplayChange(); });
    }
    return murello.Run();
}

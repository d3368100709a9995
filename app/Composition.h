#pragma once
// The whole program over one platform's ports: which core objects are built and how they are wired.
// A front end's main makes its platform objects, hands them to Composition and calls Run().
#include <string>

#include "app/CRotatorApp.h"
#include "ports/AutoRunStore.h"
#include "ports/ControlChannel.h"
#include "ports/DesktopExtras.h"
#include "ports/DesktopWallpaper.h"
#include "ports/Diagnostics.h"
#include "ports/EventLoop.h"
#include "ports/FolderWatch.h"
#include "ports/ImageLibrary.h"
#include "ports/InstanceGuard.h"
#include "ports/PauseConditions.h"
#include "ports/PlatformPaths.h"
#include "ports/ProcessLauncher.h"
#include "ports/RegistryHive.h"
#include "ports/ShellLinks.h"
#include "ports/ThreadControl.h"
#include "ports/TipSink.h"
#include "ports/TrayIcon.h"
#include "ports/UiHost.h"
#include "shell/WorkerControl.h"

namespace murello {

struct PlatformPorts {
    InstanceGuard& instance;
    RegistryHive& hive;
    UiHost& ui;
    TrayIcon& tray;
    DesktopWallpaper& desktop;
    AutoRunStore& autoRun;
    const PlatformPaths& paths;
    ShellLinks& links;
    ThreadControl& threads;
    TipSink& tips;  // delivers through EventLoop's FrameEvents::OnTrayTip
    ImageLibrary& images;
    EventLoop& loop;
    Diagnostics* diagnostics = nullptr;   // where failures are said; null: standard error
    PauseConditions* pause = nullptr;     // the automatic pause's conditions; null: none
    DesktopExtras* extras = nullptr;      // the desktop menu's command and the shortcuts; null: none
    ProcessLauncher* launcher = nullptr;  // starts the command after each change; null: none runs
    FolderWatcher* watcher = nullptr;     // watches a folder with nothing to show; null: walked again
};

class Composition final : public FrameEvents, public ControlTarget {
  public:
    // makeWorker: the real rotation worker unless a test gives its own.
    explicit Composition(PlatformPorts ports, WorkerFactory makeWorker = MakeRotationWorker);
    ~Composition() override;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Start-up, the message loop, and a clean stop when the loop ended without Exit. Gives the program's
    // exit status: 0 when another instance runs.
    int Run();

    CRotatorApp& App() { return app_; }

    // Outside control: offered through server while Run's loop runs (nullptr: none). Call before Run.
    void Serve(ControlServer* server) { server_ = server; }

    // ControlTarget: reaches the frame while its window exists.
    bool Next() override;
    void Pause() override;
    void Resume() override;
    ControlStatus Status() override;
    void OpenProperties() override;
    void OpenAbout() override;
    void SecondStart() override;
    bool Previous() override;
    bool NeverAgain() override;
    bool SetFavourite(bool favourite) override;

    // The platform saw the profile change outside the program (see CTrayFrame::OnProfileChanged).
    void OnProfileChanged();

    // FrameEvents: each reaches the frame while its window exists, and nothing otherwise.
    void OnTimer(unsigned id) override;
    void OnTrayNotify(unsigned id, long mouseMessage) override;
    void OnCommand(int id) override;
    void OnTrayTip(const std::string& text) override;
    void OnClose() override;
    void OnEndSession() override;
    void OnTaskbarCreated() override;
    void OnDisplayChange() override;
    void OnHotKey(int id) override;

  private:
    CTrayFrame* LiveFrame() const;
    std::optional<std::string> Prepare(const std::string& source, const std::string& output, Size fit) const;

    // Tells the server what changed since it was last told.
    void Notify();

    PlatformPorts ports_;
    CRotatorApp app_;
    ControlServer* server_ = nullptr;
    ControlStatus told_;
};

}  // namespace murello

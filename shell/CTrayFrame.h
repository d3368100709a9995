#pragma once
// The hidden main window: the settings in force, the tray icon and its menu, the interval timer, the
// taking over of changed settings, and the worker. A front end forwards to it, on the user-interface
// thread: timer ticks -> OnTimer(id); tray events -> OnTrayNotify(uID, mouse message); menu choices ->
// OnCommand(id); tips posted by the worker through TipSink -> SetTrayTip(text); WM_CLOSE -> OnClose();
// the end of the session -> OnEndSession() (a clean stop without the question).
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "dialogs/CPropertiesDlg.h"
#include "engine/Event.h"
#include "engine/PictureLists.h"
#include "engine/SharedSettings.h"
#include "ports/AutoRunStore.h"
#include "ports/ControlChannel.h"
#include "ports/DesktopExtras.h"
#include "ports/DesktopWallpaper.h"
#include "ports/Diagnostics.h"
#include "ports/FolderWatch.h"
#include "ports/PauseConditions.h"
#include "ports/PlatformPaths.h"
#include "ports/ProcessLauncher.h"
#include "ports/RotationOptions.h"
#include "ports/RotationSettings.h"
#include "ports/ShellLinks.h"
#include "ports/ThreadControl.h"
#include "ports/TipSink.h"
#include "ports/TrayIcon.h"
#include "ports/UiHost.h"
#include "settings/ProfileStore.h"
#include "shell/AutoPause.h"
#include "shell/IntervalTimer.h"
#include "shell/NoPicturesNotice.h"
#include "shell/WorkerControl.h"

namespace murello {

class CTrayFrame;

inline constexpr unsigned kTrayIconId = 130;
inline constexpr unsigned WM_TRAYNOTIFY = 10001;
inline constexpr std::size_t kMaxTipCharacters = 63;
inline constexpr std::string_view kTipPrefix = "Wallpaper - ";
inline constexpr std::string_view kExitQuestion = "Want you restore the old wallpaper?";
inline constexpr std::string_view kExitCaption = "Question";

// The process-wide state of the shell, held by the application object.
struct ShellState {
    CTrayFrame* g_pTrayFrame = nullptr;  // set once in OnCreate, never cleared
    int g_bPropertiesOpen = 0;           // 1 while OnProperties runs its dialog
};

// What the platform gives the frame; the application adds its own profile and state (FramePorts).
struct FrameServices {
    UiHost& ui;
    TrayIcon& tray;
    DesktopWallpaper& desktop;
    AutoRunStore& autoRun;
    const PlatformPaths& paths;
    ShellLinks& links;
    ThreadControl& threads;
    TipSink& tips;
    Event& tick;                          // TickEvent()
    PrepareFn prepare;                    // the picture preparation, bound to the image library
    WorkerFactory makeWorker;             // MakeRotationWorker; empty: no worker runs
    Diagnostics* diagnostics = nullptr;   // what the worker says of failures; null: standard error
    PictureSizeFn pictureSize = {};       // the shape of a picture, bound to the image library
    PauseConditions* pause = nullptr;     // what the automatic pause watches; null: nothing ever holds
    DesktopExtras* extras = nullptr;      // the desktop menu's command and the shortcuts; null: none
    ProcessLauncher* launcher = nullptr;  // starts "AfterChange"; null: it is never run
    FolderWatcher* watcher = nullptr;     // watches a folder with nothing to show; null: it is walked again
};

// Every dependency of the frame, in one place.
struct FramePorts : FrameServices {
    ProfileStore& profile;
    ShellState& state;
};

// The tray icon's record as last sent (NOTIFYICONDATA in its first form).
struct TrayIconData {
    unsigned cbSize = 88;
    unsigned uID = kTrayIconId;
    unsigned uFlags = 7;  // NIF_MESSAGE | NIF_ICON | NIF_TIP
    unsigned uCallbackMessage = WM_TRAYNOTIFY;
    int hIcon = 128;  // icon resource
    std::string szTip;
};

// text cut to at most maxCharacters (63), never inside a multi-byte UTF-8 character.
std::string CutTip(std::string_view text, std::size_t maxCharacters = kMaxTipCharacters);

// Said at the end of the tip while paused.
inline constexpr std::string_view kPausedTipSuffix = " (paused)";

class CTrayFrame : public PropertiesOwner {
  public:
    // Builds the whole running state: backup, settings load, window (tray icon, timer, g_pTrayFrame),
    // then the worker.
    explicit CTrayFrame(FramePorts ports);
    ~CTrayFrame() override;
    CTrayFrame(const CTrayFrame&) = delete;
    CTrayFrame& operator=(const CTrayFrame&) = delete;

    // Message handlers.
    int OnCreate();
    void OnTimer(unsigned nIDEvent);
    long OnTrayNotify(unsigned wParam, long lParam);
    // WM_COMMAND: true when id is one of the frame's commands.
    bool OnCommand(int id);
    void OnProperties();
    void OnAppAbout();
    // The program was started again while this one runs: Properties when no tray icon is on show (the
    // user has no other way in), else nothing.
    void OnSecondStart();
    void OnHide();
    void OnClose();
    void OnExit();
    void OnEndSession();
    // With a picture per monitor, the pictures on show are drawn again at once for the new monitors;
    // the walk and the interval go on as they were. Otherwise nothing (the next change fits the screen).
    void OnDisplayChange();
    // A keyboard shortcut of DesktopExtras was pressed.
    void OnHotKey(int id);

    void AddTrayIcon();
    void SetTrayTip(std::string_view tip);

    // PropertiesOwner
    bool IsWindow() const override { return windowExists_; }
    void ApplySettings(CPropertiesDlg* dialog) override;

    const RotationSettings& Settings() const { return m_Settings; }
    const TrayIconData& TrayIconRecord() const { return m_TrayIconData; }
    std::uint64_t ElapsedSeconds() const { return m_Timer.ElapsedSeconds(); }
    unsigned TimerId() const { return m_Timer.TimerId(); }
    const SharedSettings& Shared() const { return m_Shared; }

    // Control of the rotation (the tray menu's additions and the command line). Next: a change now,
    // also while paused; false when the last walk found nothing to show. Paused: no timer-driven change,
    // kept in the profile. Each option change is saved at once.
    bool NextPicture();
    void SetPaused(bool paused);
    void SetAllPictureTypes(bool allTypes);
    // One change back in the history (also while paused); false when there is none further back.
    bool PreviousPicture();
    // The picture on show leaves the rotation for good and the next comes at once.
    bool NeverAgain();
    // "Show excluded pictures again".
    void ShowExcludedAgain();
    bool SetFavourite(bool favourite);
    // An OrderCode; the walk starts again in the new order (unless shuffled).
    void SetOrder(std::int32_t order);
    // The platform saw a watched pause condition change (the automatic pause: a timed change that falls
    // due while its condition holds waits until none does, then is made at once; the tip says why).
    void OnPauseConditionsChanged();
    const RotationOptions& Options() const { return m_Options; }
    ControlStatus Status() const;
    // The profile changed outside the program (edited by hand): the settings and options it holds now
    // are taken over as if Apply had been pressed. Nothing happens when they are those in force, which
    // is what the program's own writes give.
    void OnProfileChanged();

  private:
    // The picture on show drawn again at once (a new layout, bars, monitors); the interval goes on.
    void RedrawPictureOnShow();
    // DestroyWindow: OnDestroy once, then the message loop is told to end.
    void DestroyWindow(bool askToRestore);
    void OnDestroy(bool askToRestore);
    void PublishSettings();
    // Turns one of the options on or off; a change is saved (OptionsChanged) and taken up at the next
    // change of picture.
    void SetOption(std::int32_t RotationOptions::*option, bool on);
    void ShowMenuChecks();
    // Saves the options, sets the menu's check marks and the tip.
    void OptionsChanged();
    std::string TipText(std::string_view tip) const;
    // Watches the pause conditions the options ask for.
    void ConfigureAutoPause();
    // While a change waits and nothing holds any more (or the options no longer ask): made now.
    void LookAgainAtWaitingChange();
    // The worker found no picture in the folder: told once per folder and cause, unless the options
    // say to keep quiet.
    void TellNoPictures();
    // A change made now, between two ticks: the next one comes a whole interval later.
    void RestartCountdown();
    // Makes the desktop menu's command and the shortcuts agree with the options (all of them at start).
    void ConfigureExtras(bool atStart);
    // One line to the diagnostics, standard error when there are none.
    void Say(const std::string& line);
    // Whether the profile holds any number of the seven settings (read without creating a key).
    bool ProfileHoldsSettings();

    FramePorts ports_;
    RotationSettings m_Settings;
    RotationOptions m_Options;
    std::string m_PictureTip;            // the tip as the worker last sent it (or the title), before TipText
    bool m_ProfileHeldSettings = false;  // the profile held settings when last seen
    TrayIconData m_TrayIconData;
    IntervalTimer m_Timer;
    AutoPause m_AutoPause;
    SharedSettings m_Shared;
    std::unique_ptr<PictureLists> m_Lists;
    std::unique_ptr<WorkerControl> m_Worker;
    NoPicturesNotice m_NoPictures;
    bool m_DesktopMenuOn = false;  // as last given to DesktopExtras
    bool m_HotKeysOn = false;
    std::set<std::string> m_TakenSaid;  // shortcuts said to be taken, once each
    bool windowExists_ = false;
    bool aboutOpen_ = false;  // About is modal: asked again from outside while open, it stays one
};

}  // namespace murello

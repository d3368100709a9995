#include "shell/CTrayFrame.h"

#include "dialogs/CAboutDlg.h"
#include "ports/Layout.h"
#include "ports/PathText.h"
#include "ports/Utf8.h"
#include "res/Resources.h"
#include "settings/AutoRun.h"
#include "settings/RotationOptionsStore.h"
#include "settings/RotationSettingsStore.h"
#include "settings/WallpaperBackup.h"

namespace murello {

std::string CutTip(std::string_view text, std::size_t maxCharacters) {
    return std::string(FirstCharacters(text, maxCharacters));
}

namespace {

// The dialog's members from the settings, as Properties opens with them.
void FillDialog(CPropertiesDlg& dialog, const RotationSettings& settings) {
    dialog.m_IncludeSubfolders = settings.IncludeSubfolders;
    dialog.m_AutoRun = settings.AutoRun;
    dialog.m_Minute = static_cast<std::uint32_t>(settings.Minute);
    dialog.m_Hour = static_cast<std::uint32_t>(settings.Hour);
    dialog.m_StartPath = settings.StartPath;
    dialog.m_Layout = settings.Layout;
    dialog.m_Seconds = static_cast<std::uint32_t>(settings.Seconds);
}

// The menu's check items and the option each shows and turns on or off.
struct CheckItem {
    int id;
    std::int32_t RotationOptions::*option;
};
constexpr CheckItem kCheckItems[] = {
    {res::ID_PAUSE, &RotationOptions::Paused},
    {res::ID_OPTION_SHUFFLE, &RotationOptions::Shuffle},
    {res::ID_OPTION_ALL_TYPES, &RotationOptions::AllPictureTypes},
    {res::ID_OPTION_PER_MONITOR, &RotationOptions::PerMonitor},
    {res::ID_OPTION_MATCH_ORIENTATION, &RotationOptions::MatchOrientation},
    {res::ID_OPTION_PAUSE_FULL_SCREEN, &RotationOptions::PauseFullScreen},
    {res::ID_OPTION_PAUSE_ON_BATTERY, &RotationOptions::PauseOnBattery},
    {res::ID_OPTION_BLURRED_BARS, &RotationOptions::BlurredBars},
    {res::ID_OPTION_DESKTOP_MENU, &RotationOptions::DesktopMenu},
    {res::ID_OPTION_HOTKEYS, &RotationOptions::HotKeys},
    {res::ID_OPTION_FAVOURITES_ONLY, &RotationOptions::FavouritesOnly},
};

// The order's items, in the order of their codes.
constexpr int kOrderItems[kOrderCount] = {res::ID_ORDER_AS_LISTED, res::ID_ORDER_BY_NAME,
                                          res::ID_ORDER_NEWEST_FIRST};

}  // namespace

CTrayFrame::CTrayFrame(FramePorts ports) : ports_(std::move(ports)), m_AutoPause(ports_.pause) {
    // Before anything of ours can change the wallpaper.
    BackupOriginalWallpaper(ports_.profile, ports_.desktop, ports_.paths.WallpaperFolder());
    m_Settings = LoadRotationSettings(ports_.profile, ports_.paths.DefaultStartPath());
    m_Options = LoadRotationOptions(ports_.profile);
    m_ProfileHeldSettings = ProfileHoldsSettings();
    // Beside the wallpaper folder, as the shuffle's round.
    m_Lists = std::make_unique<PictureLists>(PathFromUtf8(ports_.paths.WallpaperFolder()).parent_path(),
                                             ports_.diagnostics);
    // The window is never shown, so creating it is OnCreate's work alone.
    OnCreate();
    // The worker last, so that it starts on the loaded settings.
    PublishSettings();
    if (ports_.makeWorker) {
        m_Worker = ports_.makeWorker(WorkerPorts{m_Shared, ports_.tick, ports_.desktop, ports_.links,
                                                 ports_.tips, ports_.paths, ports_.threads, ports_.prepare,
                                                 ports_.diagnostics, ports_.pictureSize, m_Lists.get(),
                                                 ports_.launcher, ports_.watcher});
    }
    if (m_Worker) {
        m_Worker->Start();
    }
}

CTrayFrame::~CTrayFrame() {
    // A frame dropped without Exit still ends its worker before the settings it reads go away.
    if (m_Worker) {
        m_Worker->Stop();
    }
}

int CTrayFrame::OnCreate() {
    // WM_CREATE comes once; a second icon or timer would never be removed.
    if (windowExists_) {
        return 0;
    }
    windowExists_ = true;
    AddTrayIcon();
    m_Timer.SetTimerId(ports_.ui.SetTimer(IDT_INTERVAL, kTimerPeriodMs));
    ports_.state.g_pTrayFrame = this;
    ShowMenuChecks();
    ConfigureAutoPause();
    ConfigureExtras(true);
    return 0;
}

// A change asked for that did not happen: said once, when it was asked for.
void CTrayFrame::Say(const std::string& line) {
    StderrDiagnostics standardError;
    (ports_.diagnostics != nullptr ? *ports_.diagnostics : standardError).Say(line);
}

void CTrayFrame::ConfigureExtras(bool atStart) {
    if (ports_.extras == nullptr) {
        return;
    }
    const bool menu = m_Options.DesktopMenu != 0;
    if (atStart || menu != m_DesktopMenuOn) {
        m_DesktopMenuOn = menu;
        if (!ports_.extras->SetDesktopMenuCommand(menu)) {
            Say(menu ? "the desktop menu's command could not be added"
                     : "the desktop menu's command could not be removed");
        }
    }
    const bool keys = m_Options.HotKeys != 0;
    if (!atStart && keys == m_HotKeysOn) {
        return;
    }
    m_HotKeysOn = keys;
    std::string said;
    for (const HotKey& key : ports_.extras->SetHotKeys(keys ? DefaultHotKeys() : std::vector<HotKey>{})) {
        if (m_TakenSaid.insert(key.keys).second) {
            said += (said.empty() ? "" : ", ") + key.keys;
        }
    }
    if (!said.empty()) {
        m_NoPictures.Superseded();
        ports_.tray.ShowBalloon(kTrayIconId, "Murello",
                                "Taken by another program, so Murello goes without it: " + said + ".", "");
    }
}

void CTrayFrame::OnHotKey(int id) {
    if (!windowExists_ || !m_HotKeysOn) {
        return;
    }
    if (id == kHotKeyNext) {
        NextPicture();
    } else if (id == kHotKeyPrevious) {
        PreviousPicture();
    } else if (id == kHotKeyPause) {
        SetPaused(m_Options.Paused == 0);
    }
}

void CTrayFrame::PublishSettings() {
    m_Shared.SetStartPath(m_Settings.StartPath);
    m_Shared.SetIncludeSubfolders(m_Settings.IncludeSubfolders);
    m_Shared.SetLayout(m_Settings.Layout);
    m_Shared.SetShuffle(m_Options.Shuffle);
    m_Shared.SetAllPictureTypes(m_Options.AllPictureTypes);
    m_Shared.SetPerMonitor(m_Options.PerMonitor);
    m_Shared.SetMatchOrientation(m_Options.MatchOrientation);
    m_Shared.SetBlurredBars(m_Options.BlurredBars);
    m_Shared.SetOrder(m_Options.Order);
    m_Shared.SetFavouritesOnly(m_Options.FavouritesOnly);
    m_Shared.SetAfterChange(m_Options.AfterChange);
    // A worker waiting on a watched folder walks again at once if the walk's options changed.
    ports_.tick.WakeAll();
}

std::string CTrayFrame::TipText(std::string_view tip) const {
    if (m_Options.Paused != 0) {
        return CutTip(tip, kMaxTipCharacters - kPausedTipSuffix.size()) + std::string(kPausedTipSuffix);
    }
    if (m_AutoPause.Waiting()) {
        const std::string suffix = " (" + std::string(m_AutoPause.Reason()) + ")";
        return CutTip(tip, kMaxTipCharacters - suffix.size()) + suffix;
    }
    return CutTip(tip);
}

void CTrayFrame::ConfigureAutoPause() {
    m_AutoPause.Configure(m_Options.PauseFullScreen != 0, m_Options.PauseOnBattery != 0,
                          [this] { OnPauseConditionsChanged(); });
}

void CTrayFrame::OnPauseConditionsChanged() {
    if (!windowExists_) {
        return;
    }
    const std::string_view before = m_AutoPause.Reason();
    LookAgainAtWaitingChange();
    if (m_AutoPause.Reason() != before) {
        SetTrayTip(std::string(m_PictureTip));
    }
}

void CTrayFrame::LookAgainAtWaitingChange() {
    // Paused by hand, the change waits for Resume as well.
    if (m_Options.Paused == 0 && m_AutoPause.Release()) {
        RestartCountdown();
        ports_.tick.Set();
    }
}

// The new picture gets a whole interval: the count starts again and so does the timer, whose next tick
// would otherwise come at the old phase, a moment after a change made between two ticks.
void CTrayFrame::RestartCountdown() {
    m_Timer.ResetCount();
    if (m_Timer.TimerId() == 0) {
        return;
    }
    if (const unsigned id = ports_.ui.SetTimer(IDT_INTERVAL, kTimerPeriodMs); id != 0) {
        m_Timer.SetTimerId(id);
    }
}

void CTrayFrame::AddTrayIcon() {
    m_TrayIconData = TrayIconData{};
    m_PictureTip = res::LoadString(res::IDS_APP_TITLE);
    m_TrayIconData.szTip = TipText(m_PictureTip);
    // No tray yet (the shell still starting, none on this desktop): the icon is added when one appears
    // (OnTaskbarCreated, the Linux tray's own watch, which says there is none).
    static_cast<void>(ports_.tray.Add(kTrayIconId, m_TrayIconData.szTip));
}

void CTrayFrame::SetTrayTip(std::string_view tip) {
    // A tip that was on its way while the window went is dropped.
    if (!windowExists_) {
        return;
    }
    m_TrayIconData = TrayIconData{};
    m_PictureTip = tip;
    m_TrayIconData.szTip = TipText(tip);
    // An icon not there now takes the tip from the record when it is added.
    static_cast<void>(ports_.tray.Modify(kTrayIconId, m_TrayIconData.szTip));
    // The worker tells of a new picture by its tip.
    ports_.tray.SetMenuCheck(res::ID_FAVOURITE, m_Lists->IsFavourite(m_Shared.ShownPicture()));
    TellNoPictures();
}

void CTrayFrame::TellNoPictures() {
    const std::optional<EmptyFolder> report = m_Shared.EmptyFolderReport();
    if (!report || m_Options.QuietNoPictures != 0) {
        return;
    }
    if (const std::optional<Balloon> balloon = m_NoPictures.Consider(*report)) {
        ports_.tray.ShowBalloon(kTrayIconId, balloon->title, balloon->text, balloon->action);
    }
}

void CTrayFrame::OnTimer(unsigned nIDEvent) {
    // Paused: the count stands still, so no change comes from the timer.
    if (!windowExists_ || m_Options.Paused != 0 || nIDEvent != m_Timer.TimerId()) {
        return;
    }
    // A change waiting for the automatic pause to end: looked at again at each tick, since some
    // platforms can only ask.
    if (m_AutoPause.Waiting()) {
        OnPauseConditionsChanged();
        return;
    }
    if (m_Timer.Count(nIDEvent, m_Settings.Hour, m_Settings.Minute, m_Settings.Seconds)) {
        if (m_AutoPause.HoldDue()) {
            SetTrayTip(std::string(m_PictureTip));
        } else {
            ports_.tick.Set();
        }
    }
}

long CTrayFrame::OnTrayNotify(unsigned wParam, long lParam) {
    if (wParam != kTrayIconId || !windowExists_) {
        return 1;
    }
    if (lParam == kWmLButtonDblClk && ports_.state.g_bPropertiesOpen == 0) {
        OnProperties();
    } else if (lParam == kWmRButtonUp) {
        ports_.tray.ShowMenu(res::IDR_TRAYMENU);
    } else if (lParam == kNinBalloonUserClick && m_NoPictures.TakeOffer()) {
        SetAllPictureTypes(true);
    }
    return 1;
}

bool CTrayFrame::OnCommand(int id) {
    switch (id) {
        case res::ID_PROPERTIES:
            OnProperties();
            return true;
        case res::ID_HIDE:
            OnHide();
            return true;
        case res::ID_APP_ABOUT:
            OnAppAbout();
            return true;
        case res::ID_EXIT:
            OnExit();
            return true;
        case res::ID_NEXT_PICTURE:
            NextPicture();
            return true;
        case res::ID_PREVIOUS_PICTURE:
            PreviousPicture();
            return true;
        case res::ID_NEVER_AGAIN:
            NeverAgain();
            return true;
        case res::ID_FAVOURITE:
            SetFavourite(!m_Lists->IsFavourite(m_Shared.ShownPicture()));
            return true;
        case res::ID_SHOW_EXCLUDED_AGAIN:
            ShowExcludedAgain();
            return true;
        default:
            for (std::int32_t order = 0; order < kOrderCount; ++order) {
                if (kOrderItems[order] == id) {
                    SetOrder(order);
                    return true;
                }
            }
            for (const CheckItem& item : kCheckItems) {
                if (item.id == id) {
                    SetOption(item.option, m_Options.*item.option == 0);
                    return true;
                }
            }
            return false;
    }
}

void CTrayFrame::OnProperties() {
    if (!windowExists_) {
        return;
    }
    // Asked for again (the menu, the command line, a launcher): the one open comes to the front.
    if (ports_.state.g_bPropertiesOpen == 1) {
        ports_.ui.RaiseDialogs();
        return;
    }
    ports_.state.g_bPropertiesOpen = 1;
    CPropertiesDlg dialog(&ports_.ui, ports_.profile.ApplicationName());
    FillDialog(dialog, m_Settings);
    dialog.SetOwner(this);
    if (dialog.DoModal() == kIdOk) {
        ApplySettings(&dialog);
    }
    ports_.state.g_bPropertiesOpen = 0;
}

void CTrayFrame::OnAppAbout() {
    if (!windowExists_) {
        return;
    }
    if (aboutOpen_) {
        ports_.ui.RaiseDialogs();
        return;
    }
    aboutOpen_ = true;
    CAboutDlg dialog(&ports_.ui, ports_.profile.ApplicationName());
    dialog.DoModal();
    aboutOpen_ = false;
}

void CTrayFrame::OnSecondStart() {
    if (windowExists_ && !ports_.tray.Shown()) {
        OnProperties();
    }
}

// The window is never shown, so hiding it is nothing: "Close" only dismisses the menu.
void CTrayFrame::OnHide() {}

void CTrayFrame::OnClose() {
    OnHide();
}

void CTrayFrame::OnExit() {
    DestroyWindow(true);
}

void CTrayFrame::OnEndSession() {
    DestroyWindow(false);
}

void CTrayFrame::DestroyWindow(bool askToRestore) {
    if (!windowExists_) {
        return;
    }
    OnDestroy(askToRestore);
    windowExists_ = false;
    ports_.ui.Quit();
}

void CTrayFrame::OnDestroy(bool askToRestore) {
    m_AutoPause.Configure(false, false, {});
    if (m_Timer.TimerId() != 0) {
        ports_.ui.KillTimer(m_Timer.TimerId());
    }
    // The shortcuts go with the window; the desktop menu's command stays for the next start.
    if (ports_.extras != nullptr && m_HotKeysOn) {
        ports_.extras->SetHotKeys({});
        m_HotKeysOn = false;
    }
    // Joined before the question, so no picture can land after a restore.
    if (m_Worker) {
        m_Worker->Stop();
    }
    if (askToRestore && ports_.ui.MessageBox(std::string(kExitQuestion), std::string(kExitCaption),
                                             kMbYesNo | kMbIconInformation) == kIdYes) {
        if (!RestoreOriginalWallpaper(ports_.profile, ports_.desktop, ports_.paths.WallpaperFolder())) {
            Say("the desktop refused the old wallpaper; it is kept to be put back at the next exit");
        }
    }
    // An icon never added has nothing to remove; one left goes with the process.
    static_cast<void>(ports_.tray.Remove(kTrayIconId));
}

void CTrayFrame::OnDisplayChange() {
    // Pictures made for each monitor's size, or spanned over all of them, follow the monitors.
    const std::int32_t layout = m_Settings.Layout;
    if (!windowExists_ || (m_Options.PerMonitor == 0 && layout != LayoutFill && layout != LayoutStretch &&
                           layout != LayoutSpan)) {
        return;
    }
    RedrawPictureOnShow();
}

void CTrayFrame::RedrawPictureOnShow() {
    if (m_Shared.ShownPicture().empty()) {
        return;
    }
    m_Shared.RequestRedraw();
    ports_.tick.Set();
}

void CTrayFrame::ApplySettings(CPropertiesDlg* dialog) {
    // After Exit the worker is gone for good; nothing may start it again.
    if (dialog == nullptr || !windowExists_) {
        return;
    }
    // Taken over without a restart: the worker reads them at its next entry or picture.
    m_Settings.IncludeSubfolders = dialog->m_IncludeSubfolders;
    m_Settings.AutoRun = dialog->m_AutoRun;
    m_Settings.Minute = static_cast<std::int32_t>(dialog->m_Minute);
    m_Settings.Hour = static_cast<std::int32_t>(dialog->m_Hour);
    const bool newLayout = m_Settings.Layout != dialog->m_Layout;
    m_Settings.Layout = dialog->m_Layout;
    m_Settings.Seconds = static_cast<std::int32_t>(dialog->m_Seconds);
    m_Shared.SetIncludeSubfolders(m_Settings.IncludeSubfolders);
    m_Shared.SetLayout(m_Settings.Layout);
    ports_.tick.WakeAll();  // see PublishSettings
    // The picture on show is drawn again in the new layout at once; the interval goes on as it was.
    if (newLayout && m_Settings.StartPath == dialog->m_StartPath) {
        RedrawPictureOnShow();
    }
    // Compared byte for byte: a folder that differs only in case is another folder on most systems.
    if (m_Settings.StartPath != dialog->m_StartPath) {
        m_Settings.StartPath = dialog->m_StartPath;
        m_Shared.SetStartPath(m_Settings.StartPath);
        if (m_Worker) {
            m_Worker->Restart();
        }
    }
    // Every time, changed or not, so that an entry removed by hand comes back.
    if (!UpdateAutoRun(ports_.autoRun, ports_.paths, m_Settings.AutoRun)) {
        Say("the start-at-logon entry " + ports_.autoRun.EntryPath() + " could not be " +
            (m_Settings.AutoRun != 0 ? "made" : "removed"));
    }
    SaveRotationSettings(ports_.profile, m_Settings);
    m_ProfileHeldSettings = true;
}

void CTrayFrame::OnProfileChanged() {
    if (!windowExists_) {
        return;
    }
    // Settings that were in the profile and are all gone (the file was set aside as unreadable and
    // begun anew, or the section deleted) are no settings to take up: those in force are written back
    // rather than replaced by the defaults. A profile that never held any stays as it is.
    if (m_ProfileHeldSettings && !ProfileHoldsSettings()) {
        SaveRotationSettings(ports_.profile, m_Settings);
    }
    const RotationSettings loaded = LoadRotationSettings(ports_.profile, ports_.paths.DefaultStartPath());
    const RotationOptions options = LoadRotationOptions(ports_.profile);
    if (options != m_Options) {
        m_Options = options;
        OptionsChanged();
    }
    if (loaded == m_Settings) {
        return;
    }
    CPropertiesDlg edited(&ports_.ui, ports_.profile.ApplicationName());
    FillDialog(edited, loaded);
    ApplySettings(&edited);
}

bool CTrayFrame::ProfileHoldsSettings() {
    for (const std::string_view entry :
         {kIncludeSubfoldersEntry, kAutoRunEntry, kMinuteEntry, kHourEntry, kLayoutEntry, kSecondsEntry}) {
        if (ports_.profile.PeekProfileInt(kSettingsSection, entry)) {
            return true;
        }
    }
    return false;
}

bool CTrayFrame::NextPicture() {
    if (!windowExists_) {
        return false;
    }
    // A change that waited is this one.
    RestartCountdown();
    ports_.tick.Set();
    if (m_AutoPause.Waiting()) {
        m_AutoPause.Drop();
        SetTrayTip(std::string(m_PictureTip));
    }
    return !m_Shared.NothingToShow();
}

void CTrayFrame::SetPaused(bool paused) {
    SetOption(&RotationOptions::Paused, paused);
}

void CTrayFrame::SetAllPictureTypes(bool allTypes) {
    SetOption(&RotationOptions::AllPictureTypes, allTypes);
}

bool CTrayFrame::PreviousPicture() {
    if (!windowExists_ || m_Shared.NothingToShow() || !m_Lists->CanStepBack()) {
        return false;
    }
    m_Shared.RequestPrevious();
    RestartCountdown();
    ports_.tick.Set();
    return true;
}

bool CTrayFrame::NeverAgain() {
    const std::string picture = m_Shared.ShownPicture();
    if (!windowExists_ || picture.empty() || !m_Lists->Exclude(picture)) {
        return false;
    }
    NextPicture();
    return true;
}

void CTrayFrame::ShowExcludedAgain() {
    if (windowExists_) {
        m_Lists->ClearExcluded();
        // A worker waiting on a folder it found empty looks again.
        ports_.tick.WakeAll();
    }
}

bool CTrayFrame::SetFavourite(bool favourite) {
    const std::string picture = m_Shared.ShownPicture();
    if (!windowExists_ || picture.empty()) {
        return false;
    }
    const bool kept = m_Lists->SetFavourite(picture, favourite);
    ports_.tray.SetMenuCheck(res::ID_FAVOURITE, m_Lists->IsFavourite(picture));
    ports_.tick.WakeAll();
    return kept;
}

void CTrayFrame::SetOrder(std::int32_t order) {
    if (!windowExists_ || order < 0 || order >= kOrderCount || order == m_Options.Order) {
        return;
    }
    m_Options.Order = order;
    OptionsChanged();
    // The walk begins again in the new order; shuffled, the order makes no difference.
    if (m_Options.Shuffle == 0 && m_Worker) {
        m_Worker->Restart();
    }
}

void CTrayFrame::SetOption(std::int32_t RotationOptions::*option, bool on) {
    if (!windowExists_ || (m_Options.*option != 0) == on) {
        return;
    }
    m_Options.*option = on ? 1 : 0;
    OptionsChanged();
    // The picture on show gets its bars, or loses them, at once.
    if (option == &RotationOptions::BlurredBars &&
        (m_Settings.Layout == LayoutFitDesktop || m_Settings.Layout == LayoutCenterWorkArea)) {
        RedrawPictureOnShow();
    }
}

void CTrayFrame::ShowMenuChecks() {
    for (const CheckItem& item : kCheckItems) {
        ports_.tray.SetMenuCheck(item.id, m_Options.*item.option != 0);
    }
    for (std::int32_t order = 0; order < kOrderCount; ++order) {
        ports_.tray.SetMenuCheck(kOrderItems[order], m_Options.Order == order);
    }
    ports_.tray.SetMenuCheck(res::ID_FAVOURITE, m_Lists->IsFavourite(m_Shared.ShownPicture()));
}

void CTrayFrame::OptionsChanged() {
    PublishSettings();
    SaveRotationOptions(ports_.profile, m_Options);
    ShowMenuChecks();
    ConfigureExtras(false);
    // An option turned off, or Resume, may let a waiting change go.
    ConfigureAutoPause();
    LookAgainAtWaitingChange();
    SetTrayTip(std::string(m_PictureTip));
}

ControlStatus CTrayFrame::Status() const {
    ControlStatus status;
    status.picture = m_Shared.ShownPicture();
    status.folder = m_Settings.StartPath;
    status.paused = m_Options.Paused != 0;
    const std::uint64_t interval = IntervalSeconds(m_Settings.Hour, m_Settings.Minute, m_Settings.Seconds);
    const std::uint64_t elapsed = m_Timer.ElapsedSeconds();
    status.secondsToNext =
        m_AutoPause.Waiting() ? 0u : static_cast<std::uint32_t>(interval > elapsed ? interval - elapsed : 0);
    status.shuffle = m_Options.Shuffle != 0;
    status.allPictureTypes = m_Options.AllPictureTypes != 0;
    status.perMonitor = m_Options.PerMonitor != 0;
    status.matchOrientation = m_Options.MatchOrientation != 0;
    status.order = static_cast<std::uint32_t>(m_Options.Order);
    status.favourite = !status.picture.empty() && m_Lists->IsFavourite(status.picture);
    status.favouritesOnly = m_Options.FavouritesOnly != 0;
    const HistoryState history = m_Lists->History();
    status.historyLength = static_cast<std::uint32_t>(history.length);
    status.historyBack = static_cast<std::uint32_t>(history.back);
    if (status.perMonitor) {
        status.monitorPictures = m_Shared.ShownPictures();
    }
    if (const std::optional<EmptyFolder> report = m_Shared.EmptyFolderReport()) {
        status.problem = NoPicturesIn(report->folder);
    }
    return status;
}

}  // namespace murello

#pragma once
// The program's resources as data: ids, texts, menu 149, dialog templates 255 and 180, icon 128 and
// bitmap 159. Both front ends build from these tables (the Win32 .rc is generated from or checked against
// them, the Qt widgets are laid out after them), so the two cannot drift apart.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace murello::res {

// Resource ids.
inline constexpr int IDR_TRAYMENU = 149;
inline constexpr int IDS_APP_TITLE = 128;  // "Murello": the tray tip until the first picture
inline constexpr int IDS_ABOUTBOX = 101;   // "&About Murello...": carried, never loaded
inline constexpr int IDI_MAINICON = 128;
inline constexpr int IDB_PICTURE = 159;
inline constexpr int IDD_PROPERTIES = 255;
inline constexpr int IDD_ABOUTBOX = 180;

// Commands of menu 149.
inline constexpr int ID_PROPERTIES = 32776;
inline constexpr int ID_HIDE = 32774;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_EXIT = 32775;
inline constexpr int ID_HELP = 57670;  // the application's one command-map entry; no menu item sends it
// Commands added above them (the control of the rotation and its options).
inline constexpr int ID_NEXT_PICTURE = 32777;
inline constexpr int ID_PAUSE = 32778;  // checked while paused
inline constexpr int ID_OPTION_SHUFFLE = 32779;
inline constexpr int ID_OPTION_ALL_TYPES = 32780;
inline constexpr int ID_OPTION_PER_MONITOR = 32781;
inline constexpr int ID_OPTION_MATCH_ORIENTATION = 32782;
// The automatic pause, numbered apart from the options above.
inline constexpr int ID_OPTION_PAUSE_FULL_SCREEN = 32790;
inline constexpr int ID_OPTION_PAUSE_ON_BATTERY = 32791;
inline constexpr int ID_OPTION_BLURRED_BARS = 32800;
inline constexpr int ID_OPTION_DESKTOP_MENU = 32792;  // Windows only
inline constexpr int ID_OPTION_HOTKEYS = 32793;       // Windows only
// Going back, leaving out, keeping, and the order of the walk.
inline constexpr int ID_PREVIOUS_PICTURE = 32810;
inline constexpr int ID_NEVER_AGAIN = 32811;
inline constexpr int ID_FAVOURITE = 32812;  // checked while the picture on show is a favourite
inline constexpr int ID_OPTION_FAVOURITES_ONLY = 32813;
inline constexpr int ID_SHOW_EXCLUDED_AGAIN = 32814;
inline constexpr int ID_ORDER_AS_LISTED = 32815;  // the three checked as the order in force
inline constexpr int ID_ORDER_BY_NAME = 32816;
inline constexpr int ID_ORDER_NEWEST_FIRST = 32817;

// Standard dialog ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;  // a control nobody addresses

// Controls of the Properties dialog (255).
inline constexpr int IDC_FOLDER = 2012;
inline constexpr int IDC_BROWSE = 1002;
inline constexpr int IDC_SUBFOLDERS = 2013;
inline constexpr int IDC_LAYOUT_CENTER = 2008;    // position 0 of the layout group
inline constexpr int IDC_LAYOUT_TILE = 2007;      // position 1
inline constexpr int IDC_LAYOUT_FIT = 2009;       // position 2
inline constexpr int IDC_LAYOUT_WORKAREA = 2010;  // position 3
inline constexpr int IDC_LAYOUT_FILL = 2024;      // position 4
inline constexpr int IDC_LAYOUT_STRETCH = 2025;   // position 5
inline constexpr int IDC_LAYOUT_SPAN = 2026;      // position 6
inline constexpr int IDC_HOUR = 2015;
inline constexpr int IDC_MINUTE = 2014;
inline constexpr int IDC_SECONDS = 2016;
inline constexpr int IDC_AUTORUN = 2011;
inline constexpr int IDC_APPLY = 3003;

// Controls of the About dialog (180).
inline constexpr int IDC_WEB_BUTTON = 2017;
inline constexpr int IDC_FTP_BUTTON = 4009;
inline constexpr int IDC_MAIL_BUTTON = 2004;
inline constexpr int IDC_WEB_EDIT = 2021;
inline constexpr int IDC_MAIL_EDIT = 2022;
inline constexpr int IDC_FTP_EDIT = 4003;
inline constexpr int IDC_VERSION = 2018;

// Window and control styles, numbered as the window system numbers them. WS_CHILD | WS_VISIBLE are
// implied for every control and not listed.
inline constexpr std::uint32_t kWsPopup = 0x80000000u;
inline constexpr std::uint32_t kWsCaption = 0x00C00000u;
inline constexpr std::uint32_t kWsSysMenu = 0x00080000u;
inline constexpr std::uint32_t kWsBorder = 0x00800000u;
inline constexpr std::uint32_t kWsGroup = 0x00020000u;
inline constexpr std::uint32_t kWsTabStop = 0x00010000u;
inline constexpr std::uint32_t kDsModalFrame = 0x80u;
inline constexpr std::uint32_t kDsSetFont = 0x40u;
inline constexpr std::uint32_t kBsPushButton = 0x0u;
inline constexpr std::uint32_t kBsDefPushButton = 0x1u;
inline constexpr std::uint32_t kBsAutoCheckBox = 0x3u;
inline constexpr std::uint32_t kBsAutoRadioButton = 0x9u;
inline constexpr std::uint32_t kEsAutoHScroll = 0x80u;
inline constexpr std::uint32_t kEsReadOnly = 0x800u;
inline constexpr std::uint32_t kSsLeft = 0x0u;
inline constexpr std::uint32_t kSsIcon = 0x3u;
inline constexpr std::uint32_t kSsBitmap = 0xEu;
inline constexpr std::uint32_t kSsEtchedFrame = 0x12u;
inline constexpr std::uint32_t kSsSunken = 0x1000u;
inline constexpr std::uint32_t kWsExClientEdge = 0x200u;

enum class ControlKind {
    Edit,
    PushButton,
    DefPushButton,
    AutoCheckBox,
    AutoRadioButton,
    StaticText,    // left-aligned text
    StaticFrame,   // etched frame: a rule
    StaticIcon,    // shows icon imageId
    StaticBitmap,  // shows bitmap imageId at the bitmap's own size
};

// One control of a dialog template. Position and size in dialog units; style holds the kind's own
// style bits (BS_, ES_, SS_) and the WS_ bits that matter.
struct ControlTemplate {
    int id;
    ControlKind kind;
    std::string_view text;
    int x;
    int y;
    int cx;
    int cy;
    std::uint32_t style;
    std::uint32_t exStyle;
    int imageId;  // icon or bitmap for StaticIcon / StaticBitmap, else 0
};

// A dialog template. Controls in template order, which is the tab order among those with kWsTabStop.
struct DialogTemplate {
    int id;
    std::string_view caption;
    int x;
    int y;
    int cx;
    int cy;
    std::string_view fontName;
    int fontPointSize;
    std::uint32_t style;
    std::span<const ControlTemplate> controls;
};

struct MenuItem {
    std::string_view text;  // empty for a separator
    int command;            // 0 for a separator and a submenu
    bool separator;
    bool checkable = false;  // shows a check mark the frame sets (TrayIcon::SetMenuCheck)
    // A submenu: its items, shown under text.
    const MenuItem* popup = nullptr;
    std::size_t popupCount = 0;
    bool windowsOnly = false;  // left out of the Linux menu
};

// A menu resource of one popup whose caption is never shown.
struct MenuTemplate {
    int id;
    std::string_view popupCaption;
    std::span<const MenuItem> items;
};

struct StringResource {
    int id;
    std::string_view text;
};

struct IconImage {
    int size;  // square, in pixels
    int bitsPerPixel;
};

struct IconResource {
    int id;
    std::array<IconImage, 8> images;  // in the file's order
};

struct BitmapResource {
    int id;
    int width;
    int height;
    int bitsPerPixel;
};

inline constexpr std::uint32_t kDialogStyle = kWsPopup | kWsCaption | kWsSysMenu | kDsModalFrame | kDsSetFont;
inline constexpr std::uint32_t kEditStyle = kWsBorder | kEsAutoHScroll | kWsTabStop;

inline constexpr std::array<MenuItem, 3> kOrderMenuItems{{
    {"As listed", ID_ORDER_AS_LISTED, false, true},
    {"By name", ID_ORDER_BY_NAME, false, true},
    {"Newest first", ID_ORDER_NEWEST_FIRST, false, true},
}};
inline constexpr std::array<MenuItem, 15> kOptionsMenuItems{{
    {"Shuffle", ID_OPTION_SHUFFLE, false, true},
    {"Order", 0, false, false, kOrderMenuItems.data(), kOrderMenuItems.size()},
    {"All picture types", ID_OPTION_ALL_TYPES, false, true},
    {"A picture per monitor", ID_OPTION_PER_MONITOR, false, true},
    {"Match orientation", ID_OPTION_MATCH_ORIENTATION, false, true},
    {"Blurred bars", ID_OPTION_BLURRED_BARS, false, true},
    {"", 0, true},
    {"Favourites only", ID_OPTION_FAVOURITES_ONLY, false, true},
    {"Show excluded pictures again", ID_SHOW_EXCLUDED_AGAIN, false},
    {"", 0, true},
    {"Pause while a full-screen window is shown", ID_OPTION_PAUSE_FULL_SCREEN, false, true},
    {"Pause on battery", ID_OPTION_PAUSE_ON_BATTERY, false, true},
    {"", 0, true, false, nullptr, 0, true},
    {"Next picture on the desktop's menu", ID_OPTION_DESKTOP_MENU, false, true, nullptr, 0, true},
    {"Keyboard shortcuts (Ctrl+Alt+Shift+N next, B back, P pause)", ID_OPTION_HOTKEYS, false, true, nullptr,
     0, true},
}};
inline constexpr std::array<MenuItem, 12> kTrayMenuItems{{
    {"Next picture", ID_NEXT_PICTURE, false},
    {"Previous picture", ID_PREVIOUS_PICTURE, false},
    {"Pause", ID_PAUSE, false, true},
    {"Favourite", ID_FAVOURITE, false, true},
    {"Never show this picture again", ID_NEVER_AGAIN, false},
    {"Options", 0, false, false, kOptionsMenuItems.data(), kOptionsMenuItems.size()},
    {"", 0, true},
    {"Properties", ID_PROPERTIES, false},
    {"Close", ID_HIDE, false},
    {"About", ID_APP_ABOUT, false},
    {"", 0, true},
    {"Exit", ID_EXIT, false},
}};
inline constexpr MenuTemplate kTrayMenu{IDR_TRAYMENU, "POPUP", kTrayMenuItems};

inline constexpr std::array<StringResource, 2> kStrings{{
    {IDS_ABOUTBOX, "&About Murello..."},
    {IDS_APP_TITLE, "Murello"},
}};

// 16 colours at 16 and 32 px as first drawn, then the same artwork in full colour for every size that
// Windows and app grids ask for (res/art/make-art.py makes them).
inline constexpr IconResource kMainIcon{
    IDI_MAINICON, {{{32, 4}, {16, 4}, {16, 32}, {32, 32}, {48, 32}, {64, 32}, {128, 32}, {256, 32}}}};
inline constexpr BitmapResource kPicture{IDB_PICTURE, 130, 210, 8};

// clang-format off
inline constexpr std::array<ControlTemplate, 24> kPropertiesControls{{
    {IDC_FOLDER, ControlKind::Edit, "", 105, 28, 138, 12, kEditStyle, 0, 0},
    {IDC_BROWSE, ControlKind::PushButton, "...", 250, 27, 16, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_SUBFOLDERS, ControlKind::AutoCheckBox, "include subfolders", 105, 47, 150, 10, kBsAutoCheckBox | kWsTabStop, 0, 0},
    {IDC_LAYOUT_CENTER, ControlKind::AutoRadioButton, "Center", 104, 68, 37, 10, kBsAutoRadioButton | kWsGroup, 0, 0},
    {IDC_LAYOUT_TILE, ControlKind::AutoRadioButton, "Tile", 182, 68, 27, 10, kBsAutoRadioButton, 0, 0},
    {IDC_LAYOUT_FIT, ControlKind::AutoRadioButton, "Fit on desktop", 104, 82, 61, 10, kBsAutoRadioButton, 0, 0},
    {IDC_LAYOUT_WORKAREA, ControlKind::AutoRadioButton, "Centred in work area", 182, 82, 81, 10, kBsAutoRadioButton, 0, 0},
    {IDC_LAYOUT_FILL, ControlKind::AutoRadioButton, "Fill", 104, 96, 27, 10, kBsAutoRadioButton, 0, 0},
    {IDC_LAYOUT_STRETCH, ControlKind::AutoRadioButton, "Stretch", 138, 96, 39, 10, kBsAutoRadioButton, 0, 0},
    {IDC_LAYOUT_SPAN, ControlKind::AutoRadioButton, "Span", 182, 96, 31, 10, kBsAutoRadioButton, 0, 0},
    {IDC_HOUR, ControlKind::Edit, "", 105, 125, 22, 12, kEditStyle, 0, 0},
    {IDC_MINUTE, ControlKind::Edit, "", 155, 125, 22, 12, kEditStyle, 0, 0},
    {IDC_SECONDS, ControlKind::Edit, "", 200, 125, 22, 12, kEditStyle, 0, 0},
    {IDC_AUTORUN, ControlKind::AutoCheckBox, "Auto run program", 105, 143, 76, 10, kBsAutoCheckBox | kWsTabStop, 0, 0},
    {IDOK, ControlKind::DefPushButton, "OK", 107, 167, 50, 14, kBsDefPushButton | kWsTabStop, 0, 0},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 161, 167, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_APPLY, ControlKind::PushButton, "Apply", 215, 167, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_STATIC, ControlKind::StaticText, "Choose folder with images for sliding their as wallpaper", 106, 7, 138, 18, kSsLeft | kWsGroup, 0, 0},
    {IDC_STATIC, ControlKind::StaticFrame, "", 7, 159, 259, 2, kSsEtchedFrame | kSsSunken, 0, 0},
    {IDC_STATIC, ControlKind::StaticText, "Interval update:", 104, 113, 57, 8, kSsLeft | kWsGroup, 0, 0},
    {IDC_STATIC, ControlKind::StaticText, "min", 179, 127, 12, 8, kSsLeft | kWsGroup, 0, 0},
    {IDC_STATIC, ControlKind::StaticText, "hour", 129, 127, 19, 8, kSsLeft | kWsGroup, 0, 0},
    {IDC_STATIC, ControlKind::StaticText, "sec", 224, 127, 12, 8, kSsLeft | kWsGroup, 0, 0},
    {IDC_STATIC, ControlKind::StaticBitmap, "", 7, 7, 91, 132, kSsBitmap, kWsExClientEdge, IDB_PICTURE},
}};

inline constexpr std::array<ControlTemplate, 9> kAboutControls{{
    {IDCANCEL, ControlKind::PushButton, "Close", 159, 7, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_WEB_BUTTON, ControlKind::PushButton, "www", 159, 70, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_FTP_BUTTON, ControlKind::PushButton, "ftp", 159, 89, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_MAIL_BUTTON, ControlKind::PushButton, "E-mail", 159, 110, 50, 14, kBsPushButton | kWsTabStop, 0, 0},
    {IDC_STATIC, ControlKind::StaticIcon, "", 7, 7, 20, 20, kSsIcon, kWsExClientEdge, IDI_MAINICON},
    {IDC_WEB_EDIT, ControlKind::Edit, "", 7, 70, 144, 14, kEditStyle | kEsReadOnly, 0, 0},
    {IDC_MAIL_EDIT, ControlKind::Edit, "", 7, 110, 144, 14, kEditStyle | kEsReadOnly, 0, 0},
    {IDC_FTP_EDIT, ControlKind::Edit, "", 7, 89, 144, 14, kEditStyle | kEsReadOnly, 0, 0},
    {IDC_VERSION, ControlKind::StaticText, "", 41, 7, 113, 22, kSsLeft | kWsGroup, 0, 0},
}};
// clang-format on

inline constexpr DialogTemplate kPropertiesDialog{
    IDD_PROPERTIES, "Properties", 0, 0, 273, 188, "MS Sans Serif", 8, kDialogStyle, kPropertiesControls};
inline constexpr DialogTemplate kAboutDialog{IDD_ABOUTBOX, "About",       0, 0, 216, 130, "MS Sans Serif", 8,
                                             kDialogStyle, kAboutControls};

inline constexpr std::array<const DialogTemplate*, 2> kDialogs{&kPropertiesDialog, &kAboutDialog};

// Look-ups by id; nullptr (or the empty text) when there is no such resource.
const ControlTemplate* FindControl(const DialogTemplate& dialog, int controlId);
const MenuTemplate* FindMenu(int id);
std::string_view LoadString(int id);

// The radio group that starts at firstId: that button and the automatic radio buttons after it in
// template order, up to the next control that starts a group. Empty when firstId is not a radio button.
// At most 8 buttons are returned.
struct RadioGroup {
    std::array<int, 8> ids{};
    int count = 0;
};
RadioGroup FindRadioGroup(const DialogTemplate& dialog, int firstId);

}  // namespace murello::res

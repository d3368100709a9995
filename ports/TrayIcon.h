#pragma once
#include <string>

namespace murello {

// The notification-area icon of the hidden frame. Clicks come back to the frame as
// CTrayFrame::OnTrayNotify(uID, mouse message); menu choices as CTrayFrame::OnCommand(id). Called on the
// user-interface thread only (the worker's tips reach it through TipSink).
class TrayIcon {
  public:
    virtual ~TrayIcon() = default;
    // NIM_ADD / NIM_MODIFY with icon 128 and the tip (at most 63 characters arrive), NIM_DELETE.
    [[nodiscard]] virtual bool Add(unsigned id, const std::string& tip) = 0;
    [[nodiscard]] virtual bool Modify(unsigned id, const std::string& tip) = 0;
    [[nodiscard]] virtual bool Remove(unsigned id) = 0;
    // Shows popup menu menuId at the cursor, owned by the frame (TrackPopupMenu). Hosts that draw the
    // menu themselves (StatusNotifierItem) may do nothing here.
    virtual void ShowMenu(int menuId) = 0;
    // Sets the check mark of a checkable menu item (its command id). Hosts without one ignore it.
    virtual void SetMenuCheck(int /*command*/, bool /*checked*/) {}
    // Whether the icon is on show in a tray now. Where the shell always has a tray, it is.
    virtual bool Shown() const { return true; }
    // A short message from the program (Windows: the icon's balloon; Linux: a desktop notification,
    // silent where the desktop has none). With an action label, choosing it (Linux: the notification's
    // action; Windows: a click on the balloon, which then says the label at its end) comes back to
    // OnTrayNotify as kNinBalloonUserClick.
    virtual void ShowBalloon(unsigned /*id*/, const std::string& /*title*/, const std::string& /*text*/,
                             const std::string& /*actionLabel*/) {}
};

// Mouse messages as the shell reports them in lParam.
inline constexpr long kWmLButtonDown = 0x0201;
inline constexpr long kWmLButtonUp = 0x0202;
inline constexpr long kWmLButtonDblClk = 0x0203;  // 515
inline constexpr long kWmRButtonDown = 0x0204;
inline constexpr long kWmRButtonUp = 0x0205;  // 517
inline constexpr long kWmMouseMove = 0x0200;
inline constexpr long kNinBalloonUserClick = 0x0405;  // WM_USER + 5

}  // namespace murello

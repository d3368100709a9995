#pragma once
// The tray icon on Qt: StatusNotifierItem when a host is on the session bus, XEmbed otherwise. Clicks
// are translated into the mouse messages the frame understands; menu choices into its commands.
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <span>

#include "ports/TrayIcon.h"
#include "res/Resources.h"

class QAction;
namespace murello::linuxqt {
class DesktopNotifications;
}
class QDBusServiceWatcher;
class QMenu;

namespace murello::linuxqt {

class QtTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
  public:
    using Notify = std::function<void(unsigned id, long mouseMessage)>;
    using Command = std::function<void(int id)>;

    // diagnostics: where the one line about a missing tray goes (stderr).
    explicit QtTrayIcon(std::ostream& diagnostics);
    ~QtTrayIcon() override;

    void SetHandlers(Notify notify, Command command);

    bool Add(unsigned id, const std::string& tip) override;
    bool Modify(unsigned id, const std::string& tip) override;
    bool Remove(unsigned id) override;
    void ShowMenu(int menuId) override;
    void SetMenuCheck(int command, bool checked) override;
    // Created only once a tray host is there.
    bool Shown() const override { return icon_ != nullptr; }
    // A desktop notification, with or without a tray.
    void ShowBalloon(unsigned id, const std::string& title, const std::string& text,
                     const std::string& actionLabel) override;

    QSystemTrayIcon* Icon() const { return icon_.get(); }

  private Q_SLOTS:
    // A tray host may have come: the watcher's name got an owner, a host registered with it, or an
    // XEmbed manager announced itself.
    void CheckForHost();

  private:
    class XEmbedManagerFilter;
    void StartWatching();
    void StopWatching();
    void Create();
    void AddItems(QMenu* menu, std::span<const res::MenuItem> items);
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void PostMouse(long mouseMessage);
    void Later(std::function<void()> call);

    std::ostream& diagnostics_;
    std::unique_ptr<QMenu> menu_;
    std::map<int, QAction*> actions_;  // by command; owned by their menus
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<DesktopNotifications> notifications_;  // made at the first one
    Notify notify_;
    Command command_;
    unsigned id_ = 0;
    std::string tip_;
    // While no tray host is there (see Add): woken by the bus and the X server, never by a timer.
    std::unique_ptr<QDBusServiceWatcher> serviceWatcher_;
    std::unique_ptr<XEmbedManagerFilter> managerFilter_;
    bool watching_ = false;
    bool statusNotifier_ = false;
    bool toldNoTray_ = false;
};

// Whether a StatusNotifierItem host is registered on the session bus (what Qt itself checks).
bool StatusNotifierHostPresent();
// Whether an XEmbed tray manager owns the X11 tray selection of the default screen.
bool XEmbedTrayPresent();

}  // namespace murello::linuxqt

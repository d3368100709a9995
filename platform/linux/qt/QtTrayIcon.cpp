#include "platform/linux/qt/QtTrayIcon.h"

#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>

#include <cstdlib>
#include <ostream>

#include "platform/linux/base/Malloced.h"
#include "platform/linux/qt/Artwork.h"
#include "platform/linux/qt/DesktopNotifications.h"
#include "res/Resources.h"

namespace murello::linuxqt {

namespace {
constexpr long kWmMButtonUp = 0x0208;

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

xcb_connection_t* X11Connection() {
    auto* x11 = qApp == nullptr ? nullptr : qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 == nullptr ? nullptr : x11->connection();
}

// The default screen as DISPLAY names it (":0.1" is screen 1).
int DefaultScreenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) {
        return display.mid(dot + 1).toInt();
    }
    return 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists) {
    const linuxbase::Malloced<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c,
        xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr));
    return reply == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : reply->atom;
}

QByteArray TraySelectionName() {
    return QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(DefaultScreenNumber());
}

xcb_window_t RootOf(xcb_connection_t* c, int screenNumber) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; xcb_screen_next(&it), ++i) {
        if (i == screenNumber) {
            return it.data->root;
        }
    }
    return XCB_WINDOW_NONE;
}
}  // namespace

// A tray manager that takes the selection sends MANAGER to the root window (to StructureNotify
// listeners): that is the moment to look again.
class QtTrayIcon::XEmbedManagerFilter : public QAbstractNativeEventFilter {
  public:
    XEmbedManagerFilter(xcb_atom_t manager, xcb_atom_t selection, std::function<void()> arrived)
        : manager_(manager), selection_(selection), arrived_(std::move(arrived)) {
        qApp->installNativeEventFilter(this);
    }
    ~XEmbedManagerFilter() override {
        if (qApp != nullptr) {
            qApp->removeNativeEventFilter(this);
        }
    }
    XEmbedManagerFilter(const XEmbedManagerFilter&) = delete;
    XEmbedManagerFilter& operator=(const XEmbedManagerFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->type == manager_ && client->format == 32 && client->data.data32[1] == selection_) {
            arrived_();
        }
        return false;
    }

  private:
    xcb_atom_t manager_;
    xcb_atom_t selection_;
    std::function<void()> arrived_;
};

bool StatusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    if (!bus.interface()->isServiceRegistered(kWatcherService).value()) {
        return false;
    }
    QDBusInterface props(kWatcherService, kWatcherPath, kWatcherService, bus);
    return props.property("IsStatusNotifierHostRegistered").toBool();
}

bool XEmbedTrayPresent() {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return false;
    }
    const xcb_atom_t selection = Atom(c, TraySelectionName(), true);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    const linuxbase::Malloced<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner != nullptr && owner->owner != XCB_WINDOW_NONE;
}

QtTrayIcon::QtTrayIcon(std::ostream& diagnostics) : diagnostics_(diagnostics) {
    // The toolkit decides once per process, at its first look at the tray, whether icons go to a
    // StatusNotifierItem host; a host that starts later (a panel coming up after us at logon) would then
    // never get ours. So no tray call is made before a host of either kind is there.
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("trayMenu"));
    if (const res::MenuTemplate* tmpl = res::FindMenu(res::IDR_TRAYMENU)) {
        AddItems(menu_.get(), tmpl->items);
    }
}

void QtTrayIcon::AddItems(QMenu* menu, std::span<const res::MenuItem> items) {
    for (const res::MenuItem& item : items) {
        if (item.windowsOnly) {
            continue;
        }
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        const QString text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
        if (item.popup != nullptr) {
            // Owned by its parent menu.
            QMenu* sub = menu->addMenu(text);
            AddItems(sub, std::span(item.popup, item.popupCount));
            continue;
        }
        QAction* action = menu->addAction(text);
        const int command = item.command;
        action->setObjectName(QStringLiteral("command%1").arg(command));
        action->setCheckable(item.checkable);
        actions_[command] = action;
        connect(action, &QAction::triggered, this, [this, action, command] {
            // The frame decides the check mark (SetMenuCheck); the toolkit's own toggle is taken back.
            if (action->isCheckable()) {
                action->setChecked(!action->isChecked());
            }
            Later([this, command] {
                if (command_) {
                    command_(command);
                }
            });
        });
    }
}

void QtTrayIcon::SetMenuCheck(int command, bool checked) {
    if (const auto it = actions_.find(command); it != actions_.end()) {
        it->second->setChecked(checked);
    }
}

QtTrayIcon::~QtTrayIcon() {
    StopWatching();
    if (icon_) {
        icon_->hide();
    }
}

void QtTrayIcon::SetHandlers(Notify notify, Command command) {
    notify_ = std::move(notify);
    command_ = std::move(command);
}

bool QtTrayIcon::Add(unsigned id, const std::string& tip) {
    id_ = id;
    tip_ = tip;
    if (StatusNotifierHostPresent() || XEmbedTrayPresent()) {
        Create();
        return true;
    }
    if (!toldNoTray_) {
        toldNoTray_ = true;
        diagnostics_ << "murello: no system tray is available; the wallpaper keeps changing, and the icon "
                        "appears when a tray does"
                     << std::endl;
    }
    StartWatching();
    return false;
}

void QtTrayIcon::StartWatching() {
    if (watching_) {
        return;
    }
    watching_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        serviceWatcher_ = std::make_unique<QDBusServiceWatcher>(kWatcherService, bus,
                                                                QDBusServiceWatcher::WatchForRegistration);
        connect(serviceWatcher_.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &QtTrayIcon::CheckForHost);
        // Any sender: the watcher's name may have no owner yet, and its host registers after it is up.
        bus.connect(QString(), kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                    this, SLOT(CheckForHost()));
    }
    if (xcb_connection_t* c = X11Connection()) {
        const xcb_window_t root = RootOf(c, DefaultScreenNumber());
        const xcb_atom_t manager = Atom(c, QByteArrayLiteral("MANAGER"), false);
        const xcb_atom_t selection = Atom(c, TraySelectionName(), false);
        if (root != XCB_WINDOW_NONE && manager != XCB_ATOM_NONE && selection != XCB_ATOM_NONE) {
            // Added to what the toolkit already listens for on the root, not in place of it.
            const linuxbase::Malloced<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
            if (attributes != nullptr) {
                const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(c);
                managerFilter_ = std::make_unique<XEmbedManagerFilter>(manager, selection, [this] {
                    QMetaObject::invokeMethod(this, &QtTrayIcon::CheckForHost, Qt::QueuedConnection);
                });
            }
        }
    }
    // A host that came between the first look and the watches above.
    QMetaObject::invokeMethod(this, &QtTrayIcon::CheckForHost, Qt::QueuedConnection);
}

void QtTrayIcon::StopWatching() {
    if (!watching_) {
        return;
    }
    watching_ = false;
    managerFilter_.reset();
    serviceWatcher_.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.disconnect(QString(), kWatcherPath, kWatcherService,
                       QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(CheckForHost()));
    }
}

void QtTrayIcon::CheckForHost() {
    if (!watching_ || icon_) {
        return;
    }
    if (StatusNotifierHostPresent() || XEmbedTrayPresent()) {
        StopWatching();
        Create();
    }
}

void QtTrayIcon::Create() {
    statusNotifier_ = StatusNotifierHostPresent();
    icon_ = std::make_unique<QSystemTrayIcon>(MainIcon());
    if (statusNotifier_) {
        // The host draws the menu itself from the exported one.
        icon_->setContextMenu(menu_.get());
    }
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTrayIcon::OnActivated);
    icon_->setToolTip(QString::fromStdString(tip_));
    icon_->show();
}

bool QtTrayIcon::Modify(unsigned id, const std::string& tip) {
    if (id != id_) {
        return false;
    }
    tip_ = tip;  // also for an icon still waiting for its tray
    if (!icon_) {
        return false;
    }
    icon_->setToolTip(QString::fromStdString(tip));
    return true;
}

bool QtTrayIcon::Remove(unsigned id) {
    if (id != id_) {
        return false;
    }
    StopWatching();
    if (!icon_) {
        return false;
    }
    icon_->hide();
    icon_.reset();
    return true;
}

void QtTrayIcon::ShowMenu(int menuId) {
    if (menuId != res::IDR_TRAYMENU || statusNotifier_ || !icon_) {
        return;
    }
    menu_->popup(QCursor::pos());
}

void QtTrayIcon::ShowBalloon(unsigned id, const std::string& title, const std::string& text,
                             const std::string& actionLabel) {
    if (id != id_) {
        return;
    }
    if (!notifications_) {
        notifications_ = std::make_unique<DesktopNotifications>([this] { PostMouse(kNinBalloonUserClick); });
    }
    notifications_->Show(title, text, actionLabel);
}

void QtTrayIcon::Later(std::function<void()> call) {
    // Handlers may run a modal dialog; doing that inside a D-Bus method call (Activate, a menu event)
    // would hold the host's reply until the dialog closes. They run from the event loop instead.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void QtTrayIcon::PostMouse(long mouseMessage) {
    const unsigned id = id_;
    Later([this, id, mouseMessage] {
        if (notify_) {
            notify_(id, mouseMessage);
        }
    });
}

void QtTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::DoubleClick:
            PostMouse(kWmLButtonDblClk);
            break;
        case QSystemTrayIcon::Trigger:
            // A StatusNotifierItem host reports every click as one activation and never a double click:
            // there the activation opens Properties. XEmbed single clicks do nothing.
            PostMouse(statusNotifier_ ? kWmLButtonDblClk : kWmLButtonUp);
            break;
        case QSystemTrayIcon::Context:
            if (!statusNotifier_) {
                PostMouse(kWmRButtonUp);
            }
            break;
        case QSystemTrayIcon::MiddleClick:
            PostMouse(kWmMButtonUp);
            break;
        case QSystemTrayIcon::Unknown:
            break;
    }
}

}  // namespace murello::linuxqt

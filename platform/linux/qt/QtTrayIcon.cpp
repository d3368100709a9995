#include "platform/linux/qt/QtTrayIcon.h"

#include <xcb/xcb.h>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QMenu>

#include <cstdlib>
#include <ostream>

#include "platform/linux/qt/Artwork.h"
#include "res/Resources.h"

namespace murello::qtui {

namespace {
constexpr long kWmMButtonUp = 0x0208;
}

bool StatusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return false;
    }
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher).value()) {
        return false;
    }
    QDBusInterface props(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return props.property("IsStatusNotifierHostRegistered").toBool();
}

bool XEmbedTrayPresent() {
    auto* x11 = qApp == nullptr ? nullptr : qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 == nullptr ? nullptr : x11->connection();
    if (c == nullptr) {
        return false;
    }
    // The default screen as DISPLAY names it (":0.1" is screen 1).
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':')) {
        screen = display.mid(dot + 1).toInt();
    }
    const QByteArray name = QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool present = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return present;
}

QtTrayIcon::QtTrayIcon(std::ostream& diagnostics) : diagnostics_(diagnostics) {
    // The toolkit decides once per process, at its first look at the tray, whether icons go to a
    // StatusNotifierItem host; a host that starts later (a panel coming up after us at logon) would then
    // never get ours. So no tray call is made before a host of either kind is there.
    waitForHost_.setInterval(1000);
    connect(&waitForHost_, &QTimer::timeout, this, [this] {
        if (StatusNotifierHostPresent() || XEmbedTrayPresent()) {
            waitForHost_.stop();
            Create();
        }
    });
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("trayMenu"));
    if (const res::MenuTemplate* tmpl = res::FindMenu(res::IDR_TRAYMENU)) {
        AddItems(menu_.get(), tmpl->items);
    }
}

void QtTrayIcon::AddItems(QMenu* menu, std::span<const res::MenuItem> items) {
    for (const res::MenuItem& item : items) {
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
    waitForHost_.start();
    return false;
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
    waitForHost_.stop();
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

QString QtTrayIcon::ToolTip() const {
    return icon_ ? icon_->toolTip() : QString();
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

}  // namespace murello::qtui

#include "platform/linux/qt/QtTrayIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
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

QtTrayIcon::QtTrayIcon(std::ostream& diagnostics) : diagnostics_(diagnostics) {
    menu_ = std::make_unique<QMenu>();
    menu_->setObjectName(QStringLiteral("trayMenu"));
    if (const res::MenuTemplate* tmpl = res::FindMenu(res::IDR_TRAYMENU)) {
        for (const res::MenuItem& item : tmpl->items) {
            if (item.separator) {
                menu_->addSeparator();
                continue;
            }
            QAction* action = menu_->addAction(
                QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
            const int command = item.command;
            action->setObjectName(QStringLiteral("command%1").arg(command));
            connect(action, &QAction::triggered, this, [this, command] {
                Later([this, command] {
                    if (command_) {
                        command_(command);
                    }
                });
            });
        }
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
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !toldNoTray_) {
        toldNoTray_ = true;
        diagnostics_ << "murello: no system tray is available; the wallpaper keeps changing, and the icon "
                        "appears when a tray does"
                     << std::endl;
    }
    statusNotifier_ = StatusNotifierHostPresent();
    icon_ = std::make_unique<QSystemTrayIcon>(MainIcon());
    if (statusNotifier_) {
        // The host draws the menu itself from the exported one.
        icon_->setContextMenu(menu_.get());
    }
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTrayIcon::OnActivated);
    icon_->setToolTip(QString::fromStdString(tip));
    // Shown even without a tray: an XEmbed tray that appears later (a panel started after us) docks it.
    icon_->show();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtTrayIcon::Modify(unsigned id, const std::string& tip) {
    if (!icon_ || id != id_) {
        return false;
    }
    icon_->setToolTip(QString::fromStdString(tip));
    return true;
}

bool QtTrayIcon::Remove(unsigned id) {
    if (!icon_ || id != id_) {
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

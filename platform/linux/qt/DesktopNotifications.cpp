/*
 * Sends a notification over the session bus and runs chosen_ when the user takes its action. Show
 * makes the call without waiting; the reply brings the id the service gave, which is kept in
 * offering_, and OnActionInvoked holds each signal against that id. A newer Show ends the older
 * notification's claim to chosen_.
 */
#include "platform/linux/qt/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace murello::linuxqt {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kActionKey = QStringLiteral("all-types");

}  // namespace

DesktopNotifications::DesktopNotifications(std::function<void()> chosen) : chosen_(std::move(chosen)) {}

void DesktopNotifications::Show(const std::string& title, const std::string& text,
                                const std::string& actionLabel) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Kept once it succeeds; after a failure the next Show tries again.
    if (!listening_) {
        // Only the service's own signals: the name filter follows its owner.
        listening_ = bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                                 SLOT(OnActionInvoked(uint, QString)));
    }
    QStringList actions;
    if (!actionLabel.empty()) {
        actions << kActionKey << QString::fromStdString(actionLabel);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // 0u replaces no earlier notification, and -1 leaves the time on screen to the service.
    call << QStringLiteral("Murello") << 0u << QStringLiteral("murello") << QString::fromStdString(title)
         << QString::fromStdString(text) << actions
         << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("murello")}} << -1;
    const unsigned serial = ++serial_;
    // The older action ends here, before the new id is known. After two quick calls the answer to
    // serial 1 finds serial_ at 2 and is dropped.
    offering_ = 0;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const bool offers = !actions.isEmpty();
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, serial, offers](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                if (serial == serial_ && offers && reply.isValid()) {
                    offering_ = reply.value();
                }
                done->deleteLater();
            });
}

void DesktopNotifications::OnActionInvoked(uint id, const QString& key) {
    // The service also signals for other programs' notifications, hence the id.
    if (id == 0 || id != offering_ || key != kActionKey) {
        return;
    }
    // Cleared first, so that an id arriving while chosen_ runs is not wiped afterwards.
    offering_ = 0;
    if (chosen_) {
        chosen_();
    }
}

}  // namespace murello::linuxqt

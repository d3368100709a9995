/*
 * Keeps a local copy of one D-Bus property, so that OnBattery answers without a bus call. News
 * comes as the asynchronous answer to Read, as the property signal or as a change of the service's
 * owner, and ends in Take, which alone stores the value and calls back. pending_ holds at most one
 * open question, and dropping it silences an answer that has been overtaken.
 */
#include "platform/linux/pause/UPowerWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace murello::linuxpause {

namespace {
const QString kService = QString::fromLatin1(kUPowerService);
const QString kPath = QString::fromLatin1(kUPowerPath);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOnBattery = QStringLiteral("OnBattery");
}  // namespace

UPowerWatch::UPowerWatch(std::function<void()> changed)
    : changed_(std::move(changed)), bus_(QDBusConnection::systemBus()) {
    if (!bus_.isConnected()) {
        return;
    }
    // The signal first, then the read: a change between the two is not lost.
    connected_ = bus_.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                              SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    owner_ = std::make_unique<QDBusServiceWatcher>(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(owner_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this, &UPowerWatch::OnOwnerChanged);
    Read();
}

UPowerWatch::~UPowerWatch() {
    if (connected_) {
        bus_.disconnect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                        SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void UPowerWatch::Read() {
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    // UPower's interface has the same name as its service, so kService serves as Get's interface
    // argument too.
    get << kService << kOnBattery;
    // Not started on demand: a machine without UPower is a machine that is not on battery.
    get.setAutoStartService(false);
    // Assigning destroys the earlier watcher and its connection to the lambda, so only the latest
    // question can reach Take.
    pending_ = std::make_unique<QDBusPendingCallWatcher>(bus_.asyncCall(get));
    connect(pending_.get(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        // An error reply counts as false, so a failed read also clears an earlier true.
        const QDBusPendingReply<QDBusVariant> reply = *call;
        Take(reply.isValid() && reply.value().variant().toBool());
    });
}

void UPowerWatch::Take(bool onBattery) {
    if (onBattery == onBattery_) {
        return;
    }
    // Stored before the callback, so that a callback asking OnBattery sees the new value.
    onBattery_ = onBattery;
    if (changed_) {
        changed_();
    }
}

void UPowerWatch::OnPropertiesChanged(const QString& interface, const QVariantMap& values,
                                      const QStringList& invalidated) {
    if (interface != kService) {
        return;
    }
    if (const auto it = values.find(kOnBattery); it != values.end()) {
        pending_.reset();  // an answer still on its way is older than this
        Take(it->toBool());
    } else if (invalidated.contains(kOnBattery)) {
        Read();
    }
}

void UPowerWatch::OnOwnerChanged(const QString& /*service*/, const QString& /*oldOwner*/,
                                 const QString& newOwner) {
    // An empty new owner means the service left the bus: a true held until now becomes false and
    // is reported once, a false stays silent.
    if (newOwner.isEmpty()) {
        pending_.reset();
        Take(false);
    } else {
        Read();
    }
}

}  // namespace murello::linuxpause

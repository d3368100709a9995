#pragma once
// UPower's OnBattery on the system bus, through QtDBus in the Qt event loop: read once (asynchronously),
// then kept by the PropertiesChanged signal; UPower starting, ending or starting again is followed by
// its bus name. Without a system bus or without UPower: not on battery, and nothing said.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QDBusServiceWatcher;
class QDBusPendingCallWatcher;

namespace murello::linuxpause {

inline constexpr const char* kUPowerService = "org.freedesktop.UPower";
inline constexpr const char* kUPowerPath = "/org/freedesktop/UPower";

class UPowerWatch : public QObject {
    Q_OBJECT
  public:
    // changed: called in the event loop when OnBattery changed.
    explicit UPowerWatch(std::function<void()> changed);
    ~UPowerWatch() override;
    UPowerWatch(const UPowerWatch&) = delete;
    UPowerWatch& operator=(const UPowerWatch&) = delete;

    bool OnBattery() const { return onBattery_; }

  private slots:
    void OnPropertiesChanged(const QString& interface, const QVariantMap& values,
                             const QStringList& invalidated);
    void OnOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

  private:
    // Asks for the value; the answer comes later. A question still open is dropped, so an older answer
    // never overwrites newer news.
    void Read();
    void Take(bool onBattery);

    std::function<void()> changed_;
    QDBusConnection bus_;
    std::unique_ptr<QDBusServiceWatcher> owner_;
    bool connected_ = false;
    std::unique_ptr<QDBusPendingCallWatcher> pending_;
    bool onBattery_ = false;
};

}  // namespace murello::linuxpause

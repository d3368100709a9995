// Stands in for UPower on the bus DBUS_SYSTEM_BUS_ADDRESS names: org.freedesktop.UPower at
// /org/freedesktop/UPower with the property OnBattery (Get and GetAll). Commands on standard input:
//   battery 0|1      sets OnBattery and sends PropertiesChanged with the new value
//   invalidate 0|1   sets it and sends PropertiesChanged naming it as invalidated only
// Prints "ready" once it holds the name, "ok" after each command.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/linux/standin/StdinLines.h"

namespace {

// Plays the power service for a client under test, with one flag, onBattery, as its whole state.
// Lines from standard input change the flag and send the change signal, while handleMessage
// answers property reads from the same flag. Both run from the event loop that main enters last,
// so a read after a command's "ok" finds the new value.
const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class UPower : public QDBusVirtualObject {
  public:
    bool onBattery = false;

    QString introspect(const QString&) const override { return {}; }
    // Returning false leaves the message to Qt, which answers the caller with an error of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.interface() != kProperties) {
            return false;
        }
        // Get carries the interface name, then the property name. A missing second argument gives
        // an empty string and so ends in the error below.
        if (message.member() == QStringLiteral("Get") &&
            message.arguments().value(1).toString() == "OnBattery") {
            // The D-Bus signature of Get's reply is a variant; a bare bool would go out as type b,
            // hence the QDBusVariant.
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(onBattery))));
            return true;
        }
        if (message.member() == QStringLiteral("GetAll")) {
            bus.send(message.createReply(QVariantMap{{QStringLiteral("OnBattery"), onBattery}}));
            return true;
        }
        bus.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), "no"));
        return true;
    }

    void Changed(const QDBusConnection& bus, bool invalidatedOnly) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        QVariantMap values;
        QStringList invalidated;
        if (invalidatedOnly) {
            invalidated << QStringLiteral("OnBattery");
        } else {
            values.insert(QStringLiteral("OnBattery"), onBattery);
        }
        // The order is fixed by the standard signal: interface, changed values, invalidated names.
        // "battery 1" sends {OnBattery: true} and an empty list; "invalidate 1" sends an empty map
        // and [OnBattery], so the client must ask for the value.
        signal << kService << values << invalidated;
        bus.send(signal);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    UPower upower;
    // The object is registered before the name, so whoever sees the name appear finds the object
    // there.
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &upower) || !bus.registerService(kService)) {
        std::cerr << "cannot stand in for UPower" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    const auto input = murello::testing::OnStdinLines([&](const std::string& line) {
        const bool invalidate = line.starts_with("invalidate ");
        if (!invalidate && !line.starts_with("battery ")) {
            std::cout << "unknown command" << std::endl;
            return;
        }
        // Only the last character counts: a line ending in 1 is true, any other false. Set before
        // the signal, which reads it.
        upower.onBattery = line.ends_with('1');
        upower.Changed(bus, invalidate);
        // The bus takes one connection's messages in order, so its reply shows it has already
        // handled the signal.
        bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetId"));  // the signal is out
        std::cout << "ok" << std::endl;
    });
    return QCoreApplication::exec();
}

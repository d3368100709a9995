// Stands in for a desktop's notification service on the session bus: no notification daemon is what
// the tests look at, only what the program sends it. Owns org.freedesktop.Notifications at
// /org/freedesktop/Notifications and answers Notify (ids from 1 on), GetCapabilities and
// GetServerInformation. Each Notify is printed as one line:
//   notify ID|SUMMARY|BODY|ACTION-KEY,ACTION-LABEL,...
// Commands on standard input:
//   invoke ID KEY    sends ActionInvoked(ID, KEY), as a click on the action would
// Prints "ready" once it holds the name, "ok" after each command.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <iostream>
#include <string>

#include "tests/linux/standin/StdinLines.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

class Notifications : public QDBusVirtualObject {
  public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
        if (message.interface() != kService) {
            return false;
        }
        const QVariantList args = message.arguments();
        if (message.member() == QStringLiteral("Notify") && args.size() == 8) {
            const uint id = ++last_;
            std::cout << "notify " << id << "|" << args[3].toString().toStdString() << "|"
                      << args[4].toString().toStdString() << "|"
                      << args[5].toStringList().join(QLatin1Char(',')).toStdString() << std::endl;
            bus.send(message.createReply(QVariant::fromValue(id)));
        } else if (message.member() == QStringLiteral("GetCapabilities")) {
            bus.send(message.createReply(QStringList{QStringLiteral("actions"), QStringLiteral("body")}));
        } else if (message.member() == QStringLiteral("GetServerInformation")) {
            bus.send(
                message.createReply(QVariantList{QStringLiteral("stand-in"), QStringLiteral("murello tests"),
                                                 QStringLiteral("1"), QStringLiteral("1.2")}));
        } else {
            bus.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), "no"));
        }
        return true;
    }

  private:
    uint last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications notifications;
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &notifications) ||
        !bus.registerService(kService)) {
        std::cerr << "cannot stand in for the notification service" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    const auto input = murello::testing::OnStdinLines([&](const std::string& line) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        if (words.size() != 3 || words[0] != QStringLiteral("invoke")) {
            std::cout << "unknown command" << std::endl;
            return;
        }
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << words[1].toUInt() << words[2];
        bus.send(signal);
        std::cout << "ok" << std::endl;
    });
    return QCoreApplication::exec();
}
